// The drawing services of app/runtime/drawing.h on the machine of the run. Coordinates are
// taken relative to the current window's work area, and drawing is clipped to it.

#include "app/runtime/drawing.h"

#include "platform/services/current_machine.h"
#include "platform/services/service_state.h"

namespace runtime {
namespace {

using platform::machine;
using platform::Machine;
using platform::services::graphic_state;
using platform::services::pointer_state;

int origin_x(const Machine& m) {
  return graphic_state(m).window.work_area.left;
}

int origin_y(const Machine& m) {
  return graphic_state(m).window.work_area.top;
}

// Sends shape and visibility together from the stored state, so callers store their change before
// calling this.
void pointer_changed(Machine& m) {
  m.backend().pointer_changed(pointer_state(m).shape, pointer_state(m).visible);
}

}  // namespace

// Window 0 covers the machine's whole work area. Both the table's current number and the machine's
// selected window are set, so that the two agree.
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
  const auto& window = graphic_state(m).slots[6];
  // The corners are inclusive, hence the -1: a left edge of 0 and a width of 640 fill columns 0 to
  // 639. Replace mode keeps the current draw mode from affecting the clearing.
  m.screen.fill_rect(area.left, area.top, area.left + area.width - 1, area.top + area.height - 1,
                     window.second, DrawMode::replace);
  graphic_state(m).text.foreground = window.first;
  graphic_state(m).text.background = window.second;
  m.drawn();
}

// Colours keep their low four bits, so 17 becomes 1.
void set_text_colours(int foreground, int background) {
  graphic_state(machine()).text.foreground = foreground & 15;
  graphic_state(machine()).text.background = background & 15;
}

void set_text_colour(int foreground) {
  graphic_state(machine()).text.foreground = foreground & 15;
}

// The foreground is in the high four bits and the background in the low ones: 0x1E gives
// foreground 1 on background 14.
void set_packed_text_colours(int attribute) {
  set_text_colours((attribute >> 4) & 15, attribute & 15);
}

// Text and pen each hold a mode and are set together; fill_rect uses the text's.
void set_draw_mode(DrawMode mode) {
  graphic_state(machine()).text.mode = mode;
  graphic_state(machine()).pen.mode = mode;
}

void set_text_bold(bool bold) {
  graphic_state(machine()).text.bold = bold;
}

// The automatic height is taken from the screen mode at the time of the call; any other choice
// gives 8 pixels.
void set_char_height(CharHeight height) {
  Machine& m = machine();
  graphic_state(m).automatic_height = height == CharHeight::automatic;
  graphic_state(m).text.height_px =
      graphic_state(m).automatic_height ? platform::geometry_of(m.screen.mode()).char_height_px : 8;
}

int char_height_px() {
  return graphic_state(machine()).text.height_px;
}

void draw_text(int x, int y, std::string_view text) {
  Machine& m = machine();
  m.screen.draw_text(origin_x(m) + x, origin_y(m) + y, text, graphic_state(m).text);
  m.drawn();
}

void set_line_style(LineStyle style, int width_px) {
  graphic_state(machine()).pen.style = style;
  // A width below 1 is raised to 1.
  graphic_state(machine()).pen.width_px = width_px < 1 ? 1 : width_px;
}

void set_fill_pattern(FillPattern pattern) {
  graphic_state(machine()).fill = pattern;
}

void draw_line(int x1, int y1, int x2, int y2, int colour) {
  Machine& m = machine();
  m.screen.draw_line(origin_x(m) + x1, origin_y(m) + y1, origin_x(m) + x2, origin_y(m) + y2,
                     colour & 15, graphic_state(m).pen);
  m.drawn();
}

// Takes its draw mode from the text state and its pattern from set_fill_pattern, not from the pen.
void fill_rect(int x1, int y1, int x2, int y2, int colour) {
  Machine& m = machine();
  m.screen.fill_rect(origin_x(m) + x1, origin_y(m) + y1, origin_x(m) + x2, origin_y(m) + y2,
                     colour & 15, graphic_state(m).text.mode, graphic_state(m).fill);
  m.drawn();
}

void set_interface_colours(int slot, int first, int second) {
  // Slots run from 0 to 8, and others are ignored. Slot 6 is read when clear_output_window runs,
  // so a change to it shows at the next clearing.
  if (slot < 0 || slot > 8) return;
  graphic_state(machine()).slots[slot] = {first & 15, second & 15};
}

// The shape is stored even while the pointer is hidden, so show_pointer brings back the latest
// one.
void set_pointer_shape(PointerShape shape) {
  Machine& m = machine();
  pointer_state(m).shape = shape;
  pointer_changed(m);
}

void hide_pointer() {
  Machine& m = machine();
  pointer_state(m).visible = false;
  pointer_changed(m);
}

void show_pointer() {
  Machine& m = machine();
  pointer_state(m).visible = true;
  pointer_changed(m);
}

}  // namespace runtime
