/*
 * Draws what surrounds a window's contents: outline, title bar, information line, scroll bars and
 * size box. The layout says where each part goes, and a width of 0 or less means the part is
 * absent and is skipped; the window supplies the texts and slider values. draw_window_frame draws
 * everything, while the title bar, information line and scroll bars can also be redrawn alone, so
 * each opens its own clip scope. The two invert functions draw in exclusive-or mode, so the same
 * call made twice leaves the screen as it was.
 */
#include "platform/windows/window_drawing.h"

#include <algorithm>
#include <string>

#include "platform/service_state.h"

namespace platform::windows {

using dialog::Colours;
using runtime::Rect;

namespace {

constexpr char close_glyph = static_cast<char>(0xFE);     // a small square
constexpr char minimise_glyph = static_cast<char>(0x19);  // an arrow down
constexpr char full_glyph = static_cast<char>(0x12);      // an arrow up and down
constexpr int text_margin_px = 4;

// As much of the text as fits in the width.
std::string cut_to_width(std::string_view text, int width_px) {
  // A width below 0, as a narrow area gives once its margins are off, must become 0 before the
  // cast, or it would turn into a huge count. Part of a character does not count: at 8 pixels
  // each, 50 pixels hold 6.
  const auto fits = static_cast<std::size_t>(std::max(0, width_px / dialog::char_width_px));
  return std::string(text.substr(0, std::min(text.size(), fits)));
}

void draw_text_in(Framebuffer& screen, Rect area, int x, std::string_view text, Colours colours,
                  int char_height_px) {
  dialog::ClipScope inside(screen, area);
  dialog::draw_marked_text(screen, x, dialog::text_bottom(area, char_height_px),
                           {std::string(text), {}}, colours, char_height_px);
}

// The fill comes first, as it would cover the frame and the glyph. The glyph is centred: one 8
// pixels wide in a box of 20 starts 6 pixels in.
void draw_box(Framebuffer& screen, Rect box, char glyph, Colours colours, int char_height_px) {
  if (box.width <= 0) return;
  dialog::fill_area(screen, box, colours.background);
  dialog::draw_frame(screen, box, colours.text, 1);
  draw_text_in(screen, box, box.left + (box.width - dialog::char_width_px) / 2,
               std::string(1, glyph), colours, char_height_px);
}

void draw_size_box(Framebuffer& screen, Rect box) {
  using namespace runtime::colour;
  if (box.width <= 0) return;
  dialog::fill_area(screen, box, light_grey);
  dialog::draw_frame(screen, box, dark_grey, 1);
  // Two corners, one inside the other, in the corner that is dragged.
  dialog::draw_frame(screen, {box.left + 4, box.top + 4, box.width - 6, box.height - 6}, black, 1);
  // Both corners end at the same right and bottom pixels: in a box 20 pixels wide the first spans
  // 4 to 17 and this one 8 to 17, short of the box's own edge at 19.
  dialog::draw_frame(screen, {box.left + 8, box.top + 8, box.width - 10, box.height - 10}, black,
                     1);
}

}  // namespace

// Only the current window's title colours depend on the machine; other windows get a fixed pair.
// The outline and thumb colours keep the values FrameColours starts with.
FrameColours frame_colours(const Machine& machine, Standing standing) {
  using namespace runtime::colour;
  FrameColours colours;
  colours.title = standing == Standing::current ? dialog::slot_colours(machine, 0, {yellow, blue})
                                                : Colours{light_grey, dark_grey};
  colours.information = {black, light_grey};
  return colours;
}

void draw_window_frame(Framebuffer& screen, const Window& window, const WindowLayout& layout,
                       const FrameColours& colours, int char_height_px) {
  // The parts below open scopes of their own, but the outline and draw_size_box rely on this one.
  dialog::ClipScope whole_screen(screen);
  dialog::draw_frame(screen, layout.frame, colours.outline, border_px);
  draw_title_bar(screen, window, layout, colours, char_height_px);
  draw_information_line(screen, window, layout, colours, char_height_px);
  draw_scroll_bars(screen, window, layout, colours, char_height_px);
  draw_size_box(screen, layout.size_box);
}

void draw_title_bar(Framebuffer& screen, const Window& window, const WindowLayout& layout,
                    const FrameColours& colours, int char_height_px) {
  if (layout.title_bar.width <= 0) return;
  dialog::ClipScope whole_screen(screen);
  dialog::fill_area(screen, layout.title_bar, colours.title.background);
  const Rect text_area = layout.title_text;
  // The margin is taken off both sides because the title is centred: with 8-pixel characters an
  // area of 200 pixels holds 24, and a title cut to that starts 4 pixels in.
  const std::string shown = cut_to_width(window.title, text_area.width - 2 * text_margin_px);
  const int x = text_area.left + (text_area.width - dialog::text_width_px(shown)) / 2;
  draw_text_in(screen, text_area, x, shown, colours.title, char_height_px);
  // The boxes come after the bar's fill, which would otherwise paint over them.
  draw_box(screen, layout.close_box, close_glyph, colours.title, char_height_px);
  draw_box(screen, layout.minimise_box, minimise_glyph, colours.title, char_height_px);
  draw_box(screen, layout.full_box, full_glyph, colours.title, char_height_px);
}

void draw_information_line(Framebuffer& screen, const Window& window, const WindowLayout& layout,
                           const FrameColours& colours, int char_height_px) {
  const Rect line = layout.information_line;
  if (line.width <= 0) return;
  dialog::ClipScope whole_screen(screen);
  dialog::fill_area(screen, line, colours.information.background);
  // One margin only, since this text starts at the left instead of being centred.
  const std::string shown = cut_to_width(window.information, line.width - text_margin_px);
  draw_text_in(screen, line, line.left + text_margin_px, shown, colours.information,
               char_height_px);
}

void draw_scroll_bars(Framebuffer& screen, const Window& window, const WindowLayout& layout,
                      const FrameColours& colours, int char_height_px) {
  dialog::ClipScope whole_screen(screen);
  if (layout.vertical.area.width > 0) {
    dialog::draw_scroll_bar(screen, layout.vertical,
                            slider_thumb(window, layout, runtime::Slider::vertical), colours.thumb,
                            char_height_px);
  }
  if (layout.horizontal.area.width > 0) {
    dialog::draw_scroll_bar(screen, layout.horizontal,
                            slider_thumb(window, layout, runtime::Slider::horizontal),
                            colours.thumb, char_height_px);
  }
}

// The slider's enum value is also its index into the window's positions and sizes, so the enum and
// those arrays must keep the same order. An absent bar gives an empty rectangle.
Rect slider_thumb(const Window& window, const WindowLayout& layout, runtime::Slider slider) {
  const int index = static_cast<int>(slider);
  const dialog::ScrollBar& bar =
      slider == runtime::Slider::vertical ? layout.vertical : layout.horizontal;
  if (bar.area.width <= 0) return {};
  return dialog::slider_thumb_of(bar, window.slider_positions[index], window.slider_sizes[index]);
}

void invert_box(Framebuffer& screen, Rect box) {
  // The box's one-pixel frame is left alone, so a box of 2 pixels or less either way has no inside
  // to invert.
  if (box.width <= 2 || box.height <= 2) return;
  dialog::ClipScope whole_screen(screen);
  screen.fill_rect(box.left + 1, box.top + 1, box.left + box.width - 2, box.top + box.height - 2, 0,
                   runtime::DrawMode::exclusive_or);
}

// Each pixel of the outline must be drawn exactly once, since a second exclusive-or would undo the
// first. The corners therefore belong to the top and bottom lines, and the sides run between them:
// a 3 x 3 area takes 3 + 3 + 1 + 1 = 8 pixels.
void invert_outline(Framebuffer& screen, Rect area) {
  if (area.width <= 0 || area.height <= 0) return;
  dialog::ClipScope whole_screen(screen);
  const int right = area.left + area.width - 1;
  const int bottom = area.top + area.height - 1;
  constexpr auto mode = runtime::DrawMode::exclusive_or;
  screen.fill_rect(area.left, area.top, right, area.top, 0, mode);
  // An area one pixel high has its top and bottom on the same line, already drawn.
  if (bottom > area.top) screen.fill_rect(area.left, bottom, right, bottom, 0, mode);
  if (bottom - area.top > 1) {
    screen.fill_rect(area.left, area.top + 1, area.left, bottom - 1, 0, mode);
    // Likewise, in an area one pixel wide the left side is also the right.
    if (right > area.left) screen.fill_rect(right, area.top + 1, right, bottom - 1, 0, mode);
  }
}

}  // namespace platform::windows
