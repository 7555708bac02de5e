// The keyboard and the mouse of app/runtime/keys.h on the machine of the run.

#include "app/runtime/keys.h"

#include "platform/services/current_machine.h"

namespace runtime {

std::string read_key() {
  std::optional<std::uint16_t> word = platform::machine().take_key();
  if (!word) return "";
  char character = static_cast<char>(*word & 0xFF);
  if (character != 0) return std::string(1, character);
  return std::string{'\0', static_cast<char>(*word >> 8)};
}

MouseState mouse_state() {
  platform::Machine& m = platform::machine();
  platform::ButtonPress state = m.read_mouse();
  Rect area = m.work_area();
  return {state.x - area.left, state.y - area.top, state.buttons};
}

void wait_for_release(int buttons) {
  platform::Machine& m = platform::machine();
  while ((m.input.buttons_held & buttons) != 0 && m.input.presses.empty()) m.look_for_input();
}

}  // namespace runtime
