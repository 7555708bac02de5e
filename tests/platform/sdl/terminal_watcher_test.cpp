// A child's terminal output ends the window's wait for input, as input does.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/sdl/sdl_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(TerminalWatcher, OutputOnTheWatchedTerminalEndsTheWaitForInput) {
  std::string error;
  std::unique_ptr<platform::Backend> window = platform::make_sdl_backend(error);
  ASSERT_NE(window, nullptr) << error;
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  window->watch_terminal(pipe_ends[0]);
  platform::InputState input;

  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    char byte = 'x';
    ASSERT_EQ(write(pipe_ends[1], &byte, 1), 1);
  });
  Clock::time_point start = Clock::now();
  window->poll(input, 5'000'000);
  auto waited = Clock::now() - start;
  writer.join();
  EXPECT_GE(waited, std::chrono::milliseconds(90));
  EXPECT_LT(waited, std::chrono::seconds(3)) << "the wait ended with the output, not its time";

  // Taken, and no more output: the wait lasts its time again.
  char byte;
  ASSERT_EQ(read(pipe_ends[0], &byte, 1), 1);
  window->poll(input, 0);
  start = Clock::now();
  window->poll(input, 300'000);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));

  window->watch_terminal(-1);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

}  // namespace
