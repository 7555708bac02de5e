// The drawing services of app/runtime/drawing.h on the machine of the run. Coordinates are
// taken relative to the current window's work area, and drawing is clipped to it.

#include "app/runtime/drawing.h"

#include "platform/services/current_machine.h"
#include "platform/services/service_state.h"

namespace runtime {
namespace {

using platform::machine;
using platform::Machine;

int origin_x(const Machine& m) {
  return m.graphics.window.work_area.left;
}

int origin_y(const Machine& m) {
  return m.graphics.window.work_area.top;
}

void pointer_changed(Machine& m) {
  m.backend().pointer_changed(platform::services::pointer_state(m).shape,
                              platform::services::pointer_state(m).visible);
}

}  // namespace

void select_output_window_0() {
  Machine& m = machine();
  platform::services::window_table(m).current = 0;
  m.select_window({0, m.work_area()});
}

Rect work_area() {
  return machine().work_area();
}

void clear_output_window() {
  Machine& m = machine();
  select_output_window_0();
  Rect area = m.work_area();
  const auto& window = m.graphics.slots[6];
  m.screen.fill_rect(area.left, area.top, area.left + area.width - 1, area.top + area.height - 1,
                     window.second, DrawMode::replace);
  m.graphics.text.foreground = window.first;
  m.graphics.text.background = window.second;
  m.drawn();
}

void set_text_colours(int foreground, int background) {
  machine().graphics.text.foreground = foreground & 15;
  machine().graphics.text.background = background & 15;
}

void set_text_colour(int foreground) {
  machine().graphics.text.foreground = foreground & 15;
}

void set_packed_text_colours(int attribute) {
  set_text_colours((attribute >> 4) & 15, attribute & 15);
}

void set_draw_mode(DrawMode mode) {
  machine().graphics.text.mode = mode;
  machine().graphics.pen.mode = mode;
}

void set_text_bold(bool bold) {
  machine().graphics.text.bold = bold;
}

void set_char_height(CharHeight height) {
  Machine& m = machine();
  m.graphics.automatic_height = height == CharHeight::automatic;
  m.graphics.text.height_px =
      m.graphics.automatic_height ? platform::geometry_of(m.screen.mode()).char_height_px : 8;
}

int char_height_px() {
  return machine().graphics.text.height_px;
}

void draw_text(int x, int y, std::string_view text) {
  Machine& m = machine();
  m.screen.draw_text(origin_x(m) + x, origin_y(m) + y, text, m.graphics.text);
  m.drawn();
}

void set_line_style(LineStyle style, int width_px) {
  machine().graphics.pen.style = style;
  machine().graphics.pen.width_px = width_px < 1 ? 1 : width_px;
}

void set_fill_pattern(FillPattern pattern) {
  machine().graphics.fill = pattern;
}

void draw_line(int x1, int y1, int x2, int y2, int colour) {
  Machine& m = machine();
  m.screen.draw_line(origin_x(m) + x1, origin_y(m) + y1, origin_x(m) + x2, origin_y(m) + y2,
                     colour & 15, m.graphics.pen);
  m.drawn();
}

void fill_rect(int x1, int y1, int x2, int y2, int colour) {
  Machine& m = machine();
  m.screen.fill_rect(origin_x(m) + x1, origin_y(m) + y1, origin_x(m) + x2, origin_y(m) + y2,
                     colour & 15, m.graphics.text.mode, m.graphics.fill);
  m.drawn();
}

void set_interface_colours(int slot, int first, int second) {
  if (slot < 0 || slot > 8) return;
  machine().graphics.slots[slot] = {first & 15, second & 15};
}

void set_pointer_shape(PointerShape shape) {
  Machine& m = machine();
  platform::services::pointer_state(m).shape = shape;
  pointer_changed(m);
}

void hide_pointer() {
  Machine& m = machine();
  platform::services::pointer_state(m).visible = false;
  pointer_changed(m);
}

void show_pointer() {
  Machine& m = machine();
  platform::services::pointer_state(m).visible = true;
  pointer_changed(m);
}

}  // namespace runtime
