// The drawing services of app/runtime/drawing.h on the machine of the run. Coordinates are
// taken relative to the current window's work area, and drawing is clipped to it.

#include "app/runtime/drawing.h"

#include "platform/current_machine.h"
#include "platform/service_state.h"

namespace runtime {
namespace {

using platform::machine;
using platform::Machine;

// Read anew at each call, so that selecting another window shifts the next drawing. With a work
// area starting at 16, x = 10 lands on screen column 26.
int origin_x(const Machine& m) {
  return m.state().graphics.window.work_area.left;
}

int origin_y(const Machine& m) {
  return m.state().graphics.window.work_area.top;
}

// Sends shape and visibility together, whichever of them changed, so callers must store the new
// value in the state first.
void pointer_changed(Machine& m) {
  m.backend().pointer_changed(m.state().pointer.shape, m.state().pointer.visible);
}

}  // namespace

// The number in the window table and the machine's selected window must change together, or the
// two would disagree on where output goes.
void select_output_window_0() {
  Machine& m = machine();
  m.state().windows.current = 0;
  m.select_window({0, m.work_area()});
}

Rect work_area() {
  return machine().work_area();
}

// Whatever window was current, window 0 is selected afterwards.
void clear_output_window() {
  Machine& m = machine();
  select_output_window_0();
  Rect area = m.work_area();
  const auto& window = m.state().graphics.slots[6];
  // The corners are inclusive, hence the - 1: an area from 0 with a width of 640 ends at 639. They
  // are screen coordinates already, so no origin is added, and the mode is fixed to replace
  // whatever set_draw_mode chose.
  m.screen.fill_rect(area.left, area.top, area.left + area.width - 1, area.top + area.height - 1,
                     window.second, DrawMode::replace);
  m.state().graphics.text.foreground = window.first;
  m.state().graphics.text.background = window.second;
  m.drawn();
}

// Only the low four bits count, so 17 becomes colour 1.
void set_text_colours(int foreground, int background) {
  machine().state().graphics.text.foreground = foreground & 15;
  machine().state().graphics.text.background = background & 15;
}

void set_text_colour(int foreground) {
  machine().state().graphics.text.foreground = foreground & 15;
}

// The foreground is in the high four bits, the reverse of a PC text attribute: 0x1E gives
// foreground 1 on background 14.
void set_packed_text_colours(int attribute) {
  set_text_colours((attribute >> 4) & 15, attribute & 15);
}

// Text and pen each carry a mode of their own. Filled rectangles take the one of the text, so
// setting only the pen would leave them behind.
void set_draw_mode(DrawMode mode) {
  machine().state().graphics.text.mode = mode;
  machine().state().graphics.pen.mode = mode;
}

void set_text_bold(bool bold) {
  machine().state().graphics.text.bold = bold;
}

// The automatic height is worked out from the screen mode at this call and stored as a number;
// every other choice gives 8 pixels.
void set_char_height(CharHeight height) {
  Machine& m = machine();
  m.state().graphics.automatic_height = height == CharHeight::automatic;
  m.state().graphics.text.height_px = m.state().graphics.automatic_height
                                          ? platform::geometry_of(m.screen.mode()).char_height_px
                                          : 8;
}

int char_height_px() {
  return machine().state().graphics.text.height_px;
}

void draw_text(int x, int y, std::string_view text) {
  Machine& m = machine();
  m.screen.draw_text(origin_x(m) + x, origin_y(m) + y, text, m.state().graphics.text);
  m.drawn();
}

// A width of zero or less becomes 1.
void set_line_style(LineStyle style, int width_px) {
  machine().state().graphics.pen.style = style;
  machine().state().graphics.pen.width_px = width_px < 1 ? 1 : width_px;
}

void set_fill_pattern(FillPattern pattern) {
  machine().state().graphics.fill = pattern;
}

void draw_line(int x1, int y1, int x2, int y2, int colour) {
  Machine& m = machine();
  m.screen.draw_line(origin_x(m) + x1, origin_y(m) + y1, origin_x(m) + x2, origin_y(m) + y2,
                     colour & 15, m.state().graphics.pen);
  m.drawn();
}

void fill_rect(int x1, int y1, int x2, int y2, int colour) {
  Machine& m = machine();
  m.screen.fill_rect(origin_x(m) + x1, origin_y(m) + y1, origin_x(m) + x2, origin_y(m) + y2,
                     colour & 15, m.state().graphics.text.mode, m.state().graphics.fill);
  m.drawn();
}

// The bounds are those of the nine slots, and a number outside them is ignored. Slot 6 is the pair
// clear_output_window reads, so a change to it shows at the next clearing.
void set_interface_colours(int slot, int first, int second) {
  if (slot < 0 || slot > 8) return;
  machine().state().graphics.slots[slot] = {first & 15, second & 15};
}

void set_pointer_shape(PointerShape shape) {
  Machine& m = machine();
  m.state().pointer.shape = shape;
  pointer_changed(m);
}

void hide_pointer() {
  Machine& m = machine();
  m.state().pointer.visible = false;
  pointer_changed(m);
}

void show_pointer() {
  Machine& m = machine();
  m.state().pointer.visible = true;
  pointer_changed(m);
}

}  // namespace runtime
