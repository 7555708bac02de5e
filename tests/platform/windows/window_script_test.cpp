// The window service under a headless script, as the program's own tests drive it: the
// script's pace (one action when the program rests) carries drags and the wheel through.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/runtime.h"
#include "tests/support/harness.h"

namespace {

using Kind = runtime::WindowEventKind;

std::string text_of(const runtime::WindowEvent& event) {
  switch (event.kind) {
    case Kind::key:
      return "key " + std::to_string(event.first);
    case Kind::moved:
      return "moved " + std::to_string(event.first) + " " + std::to_string(event.second);
    case Kind::sized:
      return "sized " + std::to_string(event.first) + " " + std::to_string(event.second);
    case Kind::vertical_slider:
      return "vertical slider " + std::to_string(event.first);
    case Kind::line_down:
      return "line down";
    case Kind::close_box:
      return "close box";
    default:
      return "kind " + std::to_string(static_cast<int>(event.kind));
  }
}

// The events of window 1 at (100, 100, 300, 200) until Esc or the close box.
std::vector<std::string> events_of(const std::string& script) {
  testing_support::ScratchDirectory directory;
  std::vector<std::string> events;
  testing_support::run_headless(script, [&] {
    runtime::set_screen_mode(runtime::ScreenMode::graphics_640x480);
    runtime::open_window(1, {100, 100, 300, 200}, {true, true, true, true, true, true, true, true});
    runtime::set_slider_size(runtime::Slider::vertical, 100);
    for (;;) {
      const runtime::WindowEvent event = runtime::wait_event();
      if (event.kind == Kind::none) continue;
      events.push_back(text_of(event));
      if (event.kind == Kind::close_box || (event.kind == Kind::key && event.first == 0x011B)) {
        return 0;
      }
    }
  });
  return events;
}

TEST(WindowScript, DragsAndTheWheelComeThroughAScript) {
  // The title bar is y 101-120, the size box x 383-398, y 283-298; the vertical slider's thumb
  // starts at y 157, below the up arrow at y 139-156.
  const std::vector<std::string> events = events_of(
      "press 200 110\nmove 220 130\nmove 240 160\nrelease\n"
      "press 390 290\nmove 500 350\nrelease\n"
      "press 390 160\nmove 390 470\nrelease\n"
      "move 200 200\nwheel 1\n"
      "click 105 105\n");
  EXPECT_EQ(events,
            (std::vector<std::string>{"moved 140 150", "sized 410 260", "vertical slider 1000",
                                      "line down", "line down", "line down", "close box"}));
}

}  // namespace
