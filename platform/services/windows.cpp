// The window service of app/runtime/windows.h on the machine of the run.

#include "app/runtime/windows.h"

#include <algorithm>
#include <string>

#include "platform/current_machine.h"
#include "platform/service_state.h"
#include "platform/windows/window_events.h"
#include "platform/windows/window_stack.h"

namespace runtime {
namespace {

using platform::machine;
using platform::windows::Window;

// Both ends of the scale are allowed, and anything beyond is moved to the nearer one: -5 becomes
// 0.
int in_slider_scale(int value) {
  return std::clamp(value, 0, platform::windows::slider_scale);
}

}  // namespace

void open_window(int window, Rect frame, WindowElements elements) {
  platform::windows::open_window(machine(), window, frame, elements);
}

void set_window_title(int window, std::string_view title) {
  Window* shown = platform::windows::open_window_of(machine(), window);
  // A number with no open window is ignored without a word to the caller.
  if (shown == nullptr) return;
  // Stored before the drawing call, which is given only the window's number and not the new title.
  shown->title = std::string(title);
  platform::windows::show_title(machine(), window);
}

void set_window_information(int window, std::string_view text) {
  Window* shown = platform::windows::open_window_of(machine(), window);
  if (shown == nullptr) return;
  // As with the title, the text must be in the window before it is shown.
  shown->information = std::string(text);
  platform::windows::show_information(machine(), window);
}

void move_window(int window, int x, int y) {
  platform::windows::move_window(machine(), window, x, y);
}

void resize_window(int window, int width, int height) {
  platform::windows::resize_window(machine(), window, width, height);
}

void close_window(int window) {
  platform::windows::close_window(machine(), window);
}

void select_window(int window) {
  // Checked first, so that a request for a window that is not open leaves the current selection as
  // it is.
  if (platform::windows::open_window_of(machine(), window) == nullptr) return;
  platform::windows::select_window(machine(), window);
}

void set_slider_position(Slider slider, int position) {
  // The sliders belong to the current window, not to one named by the caller, so the right window
  // has to be selected beforehand.
  Window* current = platform::windows::current_window(machine());
  if (current == nullptr) return;
  // The enum's value is the index into the array, so the order of Slider must match the order of
  // the stored positions.
  current->slider_positions[static_cast<int>(slider)] = in_slider_scale(position);
  platform::windows::show_sliders(machine(), machine().state().windows.current);
}

void set_slider_size(Slider slider, int size) {
  Window* current = platform::windows::current_window(machine());
  if (current == nullptr) return;
  // Size and position are each held to the whole scale on their own; changing one does not adjust
  // the other.
  current->slider_sizes[static_cast<int>(slider)] = in_slider_scale(size);
  platform::windows::show_sliders(machine(), machine().state().windows.current);
}

int slider_position(Slider slider) {
  const Window* current = platform::windows::current_window(machine());
  // Without a current window the answer is 0, the same as for a slider at the start of its scale.
  return current == nullptr ? 0 : current->slider_positions[static_cast<int>(slider)];
}

Rect window_frame() {
  const Window* current = platform::windows::current_window(machine());
  // With no current window the machine's whole work area stands in, so the caller gets a rectangle
  // either way.
  return current == nullptr ? machine().work_area() : current->frame;
}

Rect window_work_area() {
  platform::Machine& m = machine();
  const Window* current = platform::windows::current_window(m);
  // Worked out from the window's layout at each call, not read from a stored field as the frame
  // is.
  return current == nullptr ? m.work_area() : platform::windows::layout_of(m, *current).work_area;
}

WindowEvent wait_event() {
  return platform::windows::wait_event(machine());
}

}  // namespace runtime
