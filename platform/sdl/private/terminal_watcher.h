#pragma once
// Wakes the window's wait for input when a child's terminal has output: a thread waits on the
// terminal and pushes an SDL event, then waits until the program has looked for input again
// (and so taken the output) before it waits on the terminal once more.

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform::sdl {

class TerminalWatcher {
 public:
  TerminalWatcher();
  ~TerminalWatcher();
  TerminalWatcher(const TerminalWatcher&) = delete;
  TerminalWatcher& operator=(const TerminalWatcher&) = delete;

  // Watches the descriptor (-1: nothing).
  void watch(int descriptor);
  // The program looks for input: the watcher may wait on the terminal again.
  void program_looked();
  // Whether an event is the watcher's wake-up.
  bool is_wake(const SDL_Event& event) const {
    return wake_event_type_ != no_event_type && event.type == wake_event_type_;
  }

 private:
  void stop();
  void run(int descriptor, int stop_descriptor);

  static constexpr Uint32 no_event_type = static_cast<Uint32>(-1);
  Uint32 wake_event_type_ = no_event_type;
  std::thread thread_;
  int stop_pipe_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable looked_;
  std::uint64_t looks_ = 0;
  bool stopping_ = false;
};

}  // namespace platform::sdl
