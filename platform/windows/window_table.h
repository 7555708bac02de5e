#pragma once
// The windows 1 to 4 of a run as plain data: what the program asked for and what lies under
// each on the screen. The machine of the run owns the table; window_stack.h changes it.

#include <array>
#include <string>
#include <vector>

#include "app/runtime/windows.h"
#include "platform/graphics/framebuffer.h"

namespace platform::windows {

inline constexpr int window_count = 4;
inline constexpr int slider_scale = 1000;

struct Window {
  bool open = false;
  runtime::Rect frame;  // screen pixels
  runtime::WindowElements elements;
  std::string title;
  std::string information;
  int slider_positions[2] = {0, 0};  // by runtime::Slider, 0 to 1000
  int slider_sizes[2] = {slider_scale, slider_scale};
  SavedArea under;  // the screen the frame covers, as it was before the window came
};

struct WindowTable {
  std::array<Window, window_count> windows;  // window n is windows[n - 1]
  std::vector<int> stacking;                 // the open windows' numbers, bottom first
  int current = 0;                           // 0: output window 0
  int wheel_lines_due = 0;                   // line events the wheel still owes: + down, - up
};

}  // namespace platform::windows
