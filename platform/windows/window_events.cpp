/*
 * Turns keys, mouse presses and wheel notches into one event for each wait_event call. The loop
 * there pays out owed wheel lines first, then takes a key or a press; event_of_press finds which
 * part of the current window's frame was hit and hands over to a box, drag or bar handler. Drags
 * run their own loop and move just an inverted outline: the wanted place, size or slider position
 * goes back in the event, and the window itself is left as it was. The wheel's debt lies in the
 * window table, so it lasts between calls.
 */
#include "platform/windows/window_events.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/modal_loop.h"
#include "platform/service_state.h"
#include "platform/windows/window_drawing.h"
#include "platform/windows/window_stack.h"

namespace platform::windows {
namespace {

using dialog::left_button;
using runtime::Rect;
using runtime::Slider;
using runtime::WindowEvent;
using Kind = runtime::WindowEventKind;

struct Offset {
  int x = 0;
  int y = 0;
};

// Shows an outline where the pointer takes it while the left button is held, and takes it away
// again; gives how far the pointer went from the press.
Offset follow_drag(Machine& machine, const ButtonPress& press,
                   const std::function<Rect(Offset)>& outline_at) {
  // From here to the end exactly one outline is inverted on the screen, the one in `shown`. It
  // comes off only by inverting the same rectangle again, so `shown` must change together with the
  // screen.
  Rect shown = outline_at({});
  invert_outline(machine.screen, shown);
  machine.drawn();
  Offset offset;
  while ((machine.input.buttons_held & left_button) != 0) {
    // Input is polled inside the loop because both the loop's condition and the offset read
    // machine.input. The offset is taken after the poll, so the pointer's place at the release
    // still counts; a button already up on entry gives offset 0, 0.
    machine.look_for_input();
    offset = {machine.input.mouse_x - press.x, machine.input.mouse_y - press.y};
    const Rect next = outline_at(offset);
    // A limited outline can stay put while the pointer goes on, and then nothing needs drawing.
    if (next == shown) continue;
    invert_outline(machine.screen, shown);
    invert_outline(machine.screen, next);
    shown = next;
    machine.drawn();
  }
  invert_outline(machine.screen, shown);
  machine.drawn();
  machine.forget_presses();
  return offset;
}

WindowEvent drag_title_bar(Machine& machine, const Window& window, const ButtonPress& press) {
  // The same function places the outline and the final frame, so the event reports what the user
  // last saw, limits included. A frame at left 100 with the pointer gone 40 to the right is asked
  // for at 140.
  const auto frame_at = [&](Offset offset) {
    return moved_frame(machine, window, window.frame.left + offset.x, window.frame.top + offset.y);
  };
  const Rect frame = frame_at(follow_drag(machine, press, frame_at));
  if (frame == window.frame) return {};
  return {Kind::moved, frame.left, frame.top};
}

WindowEvent drag_size_box(Machine& machine, const Window& window, const ButtonPress& press) {
  const auto frame_at = [&](Offset offset) {
    // The pointer's way is added to the size: a 200 x 100 frame dragged by 30, -20 asks for 230 x
    // 80 before the limits apply.
    return resized_frame(machine, window, window.frame.width + offset.x,
                         window.frame.height + offset.y);
  };
  const Rect frame = frame_at(follow_drag(machine, press, frame_at));
  if (frame == window.frame) return {};
  return {Kind::sized, frame.width, frame.height};
}

WindowEvent drag_slider(Machine& machine, const Window& window, const WindowLayout& layout,
                        Slider slider, const ButtonPress& press) {
  const bool vertical = slider == Slider::vertical;
  const dialog::ScrollBar& bar = vertical ? layout.vertical : layout.horizontal;
  const Rect thumb = slider_thumb(window, layout, slider);
  const int start = vertical ? thumb.top - bar.track.top : thumb.left - bar.track.left;
  // How far the thumb can travel: a track of 100 with a thumb of 25 leaves 75. std::clamp needs
  // its upper bound no lower than its lower one, hence the max with 0 below for a thumb longer
  // than the track.
  const int room = dialog::length_along(bar, bar.track) - dialog::length_along(bar, thumb);
  const auto offset_at = [&](Offset offset) {
    return std::clamp(start + (vertical ? offset.y : offset.x), 0, std::max(room, 0));
  };
  const auto thumb_at = [&](Offset offset) {
    // The thumb moves by the limited offset less its start, so it stays in the track. With start
    // 20, room 75 and the pointer 100 further on, the offset is 75 and the thumb moves 55.
    Rect moved = thumb;
    (vertical ? moved.top : moved.left) += offset_at(offset) - start;
    return moved;
  };
  const int offset = offset_at(follow_drag(machine, press, thumb_at));
  if (offset == start) return {};
  return {vertical ? Kind::vertical_slider : Kind::horizontal_slider,
          dialog::slider_position_at(bar, thumb, offset)};
}

WindowEvent press_on_bar(Machine& machine, const Window& window, const WindowLayout& layout,
                         Slider slider, const ButtonPress& press) {
  const bool vertical = slider == Slider::vertical;
  const dialog::ScrollBar& bar = vertical ? layout.vertical : layout.horizontal;
  const Rect thumb = slider_thumb(window, layout, slider);
  // The slider is taken by a press anywhere across the bar, beside it too.
  const Rect grip = vertical ? Rect{bar.area.left, thumb.top, bar.area.width, thumb.height}
                             : Rect{thumb.left, bar.area.top, thumb.width, bar.area.height};
  switch (dialog::part_at(bar, grip, press.x, press.y)) {
    case dialog::ScrollBarPart::first_arrow:
      return {vertical ? Kind::line_up : Kind::column_left};
    case dialog::ScrollBarPart::last_arrow:
      return {vertical ? Kind::line_down : Kind::column_right};
    case dialog::ScrollBarPart::thumb:
      return drag_slider(machine, window, layout, slider, press);
    case dialog::ScrollBarPart::track:
      // The grip spans the bar's whole width, so a press on the track lies before or after the
      // thumb, and that picks the page's direction.
      if (dialog::before_thumb(bar, thumb, press.x, press.y)) {
        return {vertical ? Kind::page_up : Kind::page_left};
      }
      return {vertical ? Kind::page_down : Kind::page_right};
    case dialog::ScrollBarPart::none:
      break;
  }
  return {};
}

// A box acts when the button is let go over it, as a dialog's button does.
WindowEvent press_on_box(Machine& machine, Rect box, Kind kind, const ButtonPress& press) {
  // The target is 0 inside the box and -1 outside. The drawing callback ignores its arguments and
  // simply toggles the box, so it must be called an even number of times for the box to end as it
  // began.
  const int target = dialog::press_on_target(
      machine, press, [&](int x, int y) { return dialog::contains(box, x, y) ? 0 : -1; },
      [&](int, bool) {
        invert_box(machine.screen, box);
        machine.drawn();
      });
  return target == 0 ? WindowEvent{kind} : WindowEvent{};
}

WindowEvent event_of_press(Machine& machine, const ButtonPress& press) {
  // The menu bar is tested before any window. In the 80x25 text mode the top rows count as part of
  // the screen for windows instead.
  const bool on_menu_bar =
      press.y < menu_bar_height_px && machine.screen.mode() != runtime::ScreenMode::text_80x25;
  if (on_menu_bar) {
    const int menu = menu_title_at(machine, press.x);
    if (menu >= 0 && (press.buttons & left_button) != 0) run_menus(machine, menu);
    machine.input.buttons_latched &= ~left_button;
    return {};
  }
  Window* window = current_window(machine);
  if (window == nullptr) {
    machine.input.buttons_latched &= ~left_button;
    return {};
  }
  const WindowLayout layout = layout_of(machine, *window);
  const WindowPart part = part_at(layout, press.x, press.y);
  // Returned before the latch is cleared, so the buttons of a click in the work area can still be
  // read by the caller.
  if (part == WindowPart::work_area) return {Kind::work_area_click};
  if ((press.buttons & left_button) == 0) return {};
  // A left press that is no event is used up; a right one is left for the caller to read.
  machine.input.buttons_latched &= ~left_button;
  switch (part) {
    case WindowPart::close_box:
      return press_on_box(machine, layout.close_box, Kind::close_box, press);
    case WindowPart::minimise_box:
      return press_on_box(machine, layout.minimise_box, Kind::minimise_box, press);
    case WindowPart::full_box:
      return press_on_box(machine, layout.full_box, Kind::full_box, press);
    case WindowPart::title_bar:
      return drag_title_bar(machine, *window, press);
    case WindowPart::size_box:
      return drag_size_box(machine, *window, press);
    case WindowPart::vertical_bar:
      return press_on_bar(machine, *window, layout, Slider::vertical, press);
    case WindowPart::horizontal_bar:
      return press_on_bar(machine, *window, layout, Slider::horizontal, press);
    // The border, the information line and any point off the current window end here. Only the
    // current window's layout is consulted, so a press on another window gives no event either.
    default:
      return {};
  }
}

// Notches of the wheel over the current window's work area become line events, three a notch;
// elsewhere they are dropped.
void take_wheel(Machine& machine) {
  // The notches are taken even when they are then dropped, so a turn made outside the work area
  // does not scroll later.
  const int notches = std::exchange(machine.input.wheel_notches, 0);
  Window* window = current_window(machine);
  if (notches == 0 || window == nullptr) return;
  if (!dialog::contains(layout_of(machine, *window).work_area, machine.input.mouse_x,
                        machine.input.mouse_y)) {
    return;
  }
  // Turns add up with their signs: two notches down owe 6 lines, and one notch up after that
  // leaves 3.
  machine.state().windows.wheel_lines_due += wheel_lines_per_notch * notches;
}

std::optional<WindowEvent> wheel_line_due(Machine& machine) {
  // Each call moves the debt one line towards 0, so a single notch is spread over three events.
  int& due = machine.state().windows.wheel_lines_due;
  if (due == 0) return std::nullopt;
  if (due > 0) {
    --due;
    return WindowEvent{Kind::line_down};
  }
  ++due;
  return WindowEvent{Kind::line_up};
}

}  // namespace

WindowEvent wait_event(Machine& machine) {
  const std::int64_t deadline_us = machine.now_us() + wait_event_ticks * microseconds_per_tick;
  for (;;) {
    take_wheel(machine);
    // Owed lines go out ahead of keys and presses, which wait until the debt is paid.
    if (std::optional<WindowEvent> line = wheel_line_due(machine)) return *line;
    const dialog::DialogInput input = dialog::next_input(machine);
    if (input.key) {
      // With no menu entries F1 goes to the program as an ordinary key.
      if (*input.key == runtime::key::f1 && !machine.state().menu_entries.empty()) {
        run_menus(machine, 0);
        return {};
      }
      return {Kind::key, *input.key};
    }
    if (input.press) return event_of_press(machine, *input.press);
    // The time is checked after the input, so at least one look at the input is made however short
    // the wait.
    if (machine.now_us() >= deadline_us) {
      // Picks up notches that came in since the top of the loop, which would otherwise wait for
      // the next call.
      take_wheel(machine);
      return wheel_line_due(machine).value_or(WindowEvent{});
    }
  }
}

}  // namespace platform::windows
