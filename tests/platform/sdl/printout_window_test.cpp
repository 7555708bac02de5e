// A window while a printout waits on a command that takes its time: the picture is still
// presented, the input still taken, and Esc asks whether to give the printout up.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/runtime/printer.h"
#include "platform/sdl/private/test_hooks.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/support/current_machine.h"

namespace platform {
namespace {

// cancel_when_asked takes no arguments, so it leaves what it saw in these two variables for the
// test to read after close_printout.
int questions = 0;
runtime::PointerShape pointer_when_asked = runtime::PointerShape::arrow;

// Returning true gives the printout up, which the test sees as outcome.cancelled.
bool cancel_when_asked() {
  ++questions;
  pointer_when_asked = machine().state().pointer.shape;
  return true;
}

void push_key(Backend& backend, SDL_Scancode scancode, const char* text) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = sdl::window_id(backend);
  key.key.state = SDL_PRESSED;
  key.key.keysym.scancode = scancode;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  if (text == nullptr) return;
  SDL_Event typed{};
  typed.type = SDL_TEXTINPUT;
  typed.text.windowID = sdl::window_id(backend);
  // One byte is enough for the keys sent here; the zeroed event ends the string after it.
  typed.text.text[0] = text[0];
  ASSERT_EQ(SDL_PushEvent(&typed), 1);
}

TEST(PrintoutWindow, AWaitingPrintoutKeepsTheWindowAnsweringAndEscAsksToCancelIt) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string error;
  std::unique_ptr<Backend> window = make_sdl_backend(error);
  ASSERT_NE(window, nullptr) << error;
  // Taken before the pointer moves into the machine, which then owns the backend; the object
  // itself stays where it is.
  Backend& backend = *window;
  Options options;
  // The command sleeps past the 20 second limit and the test allows 10, so neither its end nor the
  // limit can pass for a cancel.
  options.printer_target = "|sleep 1000.75";
  options.printer_limit = std::chrono::seconds(20);
  Machine machine(options, std::move(window));
  sdl::set_frame_interval_us(backend, 0);
  machine.screen.set_mode(runtime::ScreenMode::graphics_640x480);

  ASSERT_TRUE(runtime::open_printout(cancel_when_asked).ok());
  ASSERT_TRUE(runtime::write_printout("a short printout").ok());
  // Drawn after the last look: only a look during the printout shows it.
  machine.screen.fill_rect(0, 0, 9, 9, runtime::colour::white, runtime::DrawMode::replace);
  // Counted after the fill, so that a higher count at the end comes from the wait in
  // close_printout.
  int presented = sdl::present_count(backend);
  push_key(backend, SDL_SCANCODE_B, "b");
  push_key(backend, SDL_SCANCODE_ESCAPE, nullptr);

  auto start = std::chrono::steady_clock::now();
  runtime::PrintOutcome outcome = runtime::close_printout();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(outcome.cancelled) << outcome.failure;
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(pointer_when_asked, runtime::PointerShape::busy);
  EXPECT_GT(sdl::present_count(backend), presented);
  // Esc went to the question and is not left here; b stays, as scan code 0x30 over its character
  // 0x62.
  EXPECT_EQ(std::vector<std::uint16_t>(machine.input.keys.begin(), machine.input.keys.end()),
            std::vector<std::uint16_t>{0x3062})
      << "what the user typed waits for the program";
}

}  // namespace
}  // namespace platform
