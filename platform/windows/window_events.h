#pragma once
// What the user does to the current window, as the events of runtime::wait_event: keys,
// presses on the frame's elements, drags of a slider, the title bar and the size box (an
// outline follows the pointer until the button is let go), and the wheel over the work area.

#include "app/runtime/windows.h"
#include "platform/machine.h"

namespace platform::windows {

inline constexpr int wait_event_ticks = 10;
inline constexpr int wheel_lines_per_notch = 3;

// Waits at most wait_event_ticks for one event of the current window (see
// runtime::wait_event). F1 and a left press on the menu bar open the menus, whose choice is
// dropped. A press that is no event gives `none` at once, so that the caller can read the
// buttons (a right press closes the viewer wherever it lands).
runtime::WindowEvent wait_event(Machine& machine);

}  // namespace platform::windows
