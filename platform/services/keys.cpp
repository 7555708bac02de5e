// The keyboard and the mouse of app/runtime/keys.h on the machine of the run.

#include "app/runtime/keys.h"

#include "platform/current_machine.h"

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

namespace {

// Looks for input while any of the buttons is held and no press has come beyond the first
// `presses_known` still queued.
void wait_while_held(platform::Machine& m, int buttons, std::size_t presses_known) {
  while ((m.input.buttons_held & buttons) != 0 && m.input.presses.size() <= presses_known) {
    m.look_for_input();
  }
}

}  // namespace

KeyOrClick wait_for_key_or_click(Clicks clicks) {
  for (;;) {
    KeyOrClick input;
    input.key = read_key();
    if (!input.key.empty()) return input;
    if (clicks == Clicks::taken) {
      input.mouse = mouse_state();
      if (input.mouse.buttons != 0) return input;
    }
  }
}

void wait_for_buttons_released() {
  // The presses queued now are those of the buttons being let go, or older; the latch of any
  // press is left as it is, so that the next read of the mouse still sees a press it has not.
  // It looks at least once, so that a release that has come in is seen.
  platform::Machine& m = platform::machine();
  const std::size_t presses_known = m.input.presses.size();
  m.look_for_input();
  wait_while_held(m, mouse_button::left | mouse_button::right, presses_known);
}

void wait_for_release(int buttons) {
  wait_while_held(platform::machine(), buttons, 0);
}

}  // namespace runtime
