// The screen services of app/runtime/screen.h on the machine of the run.

#include "app/runtime/screen.h"

#include "platform/current_machine.h"
#include "platform/service_state.h"
#include "platform/windows/window_stack.h"

namespace runtime {
namespace {

using platform::machine;
using platform::Machine;

bool in_graphics_mode(const Machine& m) {
  return m.screen.mode() != ScreenMode::text_80x25;
}

// A new mode starts with a fresh drawing state on output window 0; the interface colour slots
// are the program's settings and stay.
void reset_graphic_state(Machine& m) {
  platform::GraphicState& graphics = m.state().graphics;
  platform::GraphicState fresh;
  for (int slot = 0; slot < 9; ++slot) fresh.slots[slot] = graphics.slots[slot];
  fresh.text.height_px = platform::geometry_of(m.screen.mode()).char_height_px;
  graphics = fresh;
  platform::DrawingWindow output_window_0{0, m.work_area()};
  if (in_graphics_mode(m)) {
    m.select_window(output_window_0);
  } else {
    graphics.window = output_window_0;
  }
}

}  // namespace

void set_screen_mode(ScreenMode mode) {
  Machine& m = machine();
  if (in_graphics_mode(m) && mode == ScreenMode::text_80x25) m.last_graphics_picture = m.screen;
  m.screen.set_mode(mode);
  platform::windows::forget_windows(m);
  m.state().text_cursor = {};
  reset_graphic_state(m);
  m.drawn();
}

Rgb colour_register(int index) {
  return machine().screen.palette()[index & 15];
}

void set_colour_register(int index, Rgb value) {
  machine().screen.set_palette_entry(index & 15, value);
  machine().drawn();
}

void set_host_window_title(std::string_view title) {
  machine().set_host_title(std::string(title));
}

void set_host_window_title_source(HostTitleSource source) {
  machine().set_host_title_source(source);
}

}  // namespace runtime
