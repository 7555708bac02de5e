/*
 * Paints bevelled panels, the status box and button feedback on the graphics screen, with text in
 * cells 8 pixels wide. Panels are a shared frame with a face painted inside it. The status box is
 * drawn whole or, when its second line changes at equal length, patched in place; the patch
 * compares with the text kept in StatusLines, which must therefore match the screen.
 */
#include "ui/screen.h"

#include <algorithm>

#include "app/runtime.h"

namespace ui {

using namespace runtime::colour;

void sound_attention() {
  for (int i = 0; i < 3; ++i) runtime::tone(3000, 0);
}

void reset_work_area() {
  runtime::set_interface_colours(4, white, black);
  runtime::set_interface_colours(6, black, light_grey);
  runtime::clear_output_window();
}

void centre_text(int y, std::string_view text) {
  runtime::draw_text(320 - 4 * static_cast<int>(text.size()), y, text);
}

void bevel_frame(int x1, int y1, int x2, int y2) {
  runtime::set_line_style(runtime::LineStyle::solid, 1);
  runtime::set_fill_pattern(runtime::FillPattern::solid);
  runtime::fill_rect(x1, y1, x2, y2, light_grey);
  runtime::draw_line(x1, y1, x2, y1, white);
  runtime::draw_line(x1, y1 + 1, x2, y1 + 1, white);
  runtime::draw_line(x1, y1, x1, y2, white);
  runtime::draw_line(x1 + 1, y1, x1 + 1, y2, white);
  runtime::draw_line(x1, y2, x2, y2, dark_grey);
  // The second shadow line lies outside the given corners, so a frame covers one pixel more to the
  // right and below than x2 and y2 say.
  runtime::draw_line(x1, y2 + 1, x2, y2 + 1, dark_grey);
  runtime::draw_line(x2, y1, x2, y2, dark_grey);
  runtime::draw_line(x2 + 1, y1, x2 + 1, y2, dark_grey);
}

void raised_panel(int x1, int y1, int x2, int y2, int face) {
  bevel_frame(x1, y1, x2, y2);
  runtime::fill_rect(x1 + 2, y1 + 2, x2 - 2, y2 - 2, face);
}

void button_panel(int x1, int y1, int x2, int y2, int face) {
  bevel_frame(x1, y1, x2, y2);
  // One pixel further in than raised_panel, which leaves a wider light grey rim around the face.
  runtime::fill_rect(x1 + 3, y1 + 3, x2 - 3, y2 - 3, face);
}

void show_status(const StatusLines& lines, Panel panel) {
  std::string_view first = std::string_view(lines.status_line1).substr(0, widest_box_line);
  std::string_view second = std::string_view(lines.status_line2).substr(0, widest_box_line);
  int w = static_cast<int>(std::max(first.size(), second.size()));
  // At the limit of 77 characters the panel runs from 312 - 308 = 4 to 328 + 308 = 636, with
  // shadow at 637; 78 would reach 640, past the last pixel.
  if (panel == Panel::drawn) raised_panel(312 - 4 * w, 70, 328 + 4 * w, 120, light_grey);
  runtime::set_text_colours(black, light_grey);
  centre_text(92, first);
  runtime::set_text_colour(red);
  std::string shown;
  shown.reserve(second.size() + 1);
  shown += ' ';
  shown += second;
  centre_text(114, shown);
}

void show_status_line2(StatusLines& lines, std::string text) {
  std::string& shown = lines.status_line2;
  // Patching needs every character to keep its cell: another length moves the centring, and a line
  // over the limit has to be cut by show_status.
  if (text.size() != shown.size() || text.size() > widest_box_line) {
    shown = std::move(text);
    show_status(lines, Panel::left_as_is);
    return;
  }
  // Graphic text paints whole cells of a fixed width, so the characters that stay need not be
  // drawn again: the line looks as if drawn whole.
  auto [first, unused] = std::mismatch(text.begin(), text.end(), shown.begin());
  if (first == text.end()) return;
  // from and to enclose the changed stretch. Going from "11 of 90" to "12 of 90" gives 1 and 2, so
  // one character is drawn, at 320 - 36 + 16 = 300.
  std::size_t from = static_cast<std::size_t>(first - text.begin());
  std::size_t to = text.size();
  while (to > from && text[to - 1] == shown[to - 1]) --to;
  runtime::set_text_colours(black, light_grey);
  runtime::set_text_colour(red);
  // The line is drawn centred after one blank, as show_status draws it.
  int line_x = 320 - 4 * static_cast<int>(text.size() + 1);
  runtime::draw_text(line_x + 8 * static_cast<int>(from + 1), 114,
                     std::string_view(text).substr(from, to - from));
  shown = std::move(text);
}

void press_feedback(int x1, int y1, int x2, int y2) {
  runtime::set_draw_mode(runtime::DrawMode::exclusive_or);
  // Filling twice with the same colour in exclusive-or mode restores the picture, so nothing has
  // to be saved; both calls must keep the same rectangle and colour.
  runtime::fill_rect(x1, y1, x2, y2, white);
  runtime::wait_for_buttons_released();
  runtime::pause(3);
  runtime::fill_rect(x1, y1, x2, y2, white);
  runtime::set_draw_mode(runtime::DrawMode::replace);
}

}  // namespace ui
