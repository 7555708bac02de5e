/*
 * Runs a background thread that polls a descriptor for input and pushes an SDL event when some
 * arrives, so that a loop waiting on SDL events wakes. The thread then waits until
 * program_looked() is called, since input still unread would make poll return at once and flood
 * the queue. Stopping sets a flag and writes to a pipe, because the thread may be blocked on the
 * condition or in poll.
 */
#include "platform/sdl/private/terminal_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sdl/private/sdl_api.h"

namespace platform::sdl {

TerminalWatcher::TerminalWatcher() = default;

TerminalWatcher::~TerminalWatcher() {
  stop();
}

void TerminalWatcher::watch(int descriptor) {
  stop();
  if (descriptor < 0) return;
  if (wake_event_type_ == no_event_type) wake_event_type_ = sdl_api().SDL_RegisterEvents(1);
  if (wake_event_type_ == no_event_type) return;
  if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) return;
  stopping_ = false;
  thread_ =
      std::thread([this, descriptor, stop_read = stop_pipe_[0]] { run(descriptor, stop_read); });
}

void TerminalWatcher::program_looked() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    ++looks_;
  }
  looked_.notify_one();
}

void TerminalWatcher::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  looked_.notify_one();
  char stop_byte = 0;
  [[maybe_unused]] ssize_t written = ::write(stop_pipe_[1], &stop_byte, 1);
  thread_.join();
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
  stop_pipe_[0] = stop_pipe_[1] = -1;
}

void TerminalWatcher::run(int descriptor, int stop_descriptor) {
  for (;;) {
    pollfd waits[2] = {{descriptor, POLLIN, 0}, {stop_descriptor, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waits[1].revents != 0) return;
    std::unique_lock lock(mutex_);
    // Read under the lock before the event goes out, so that a look made right after it still
    // changes the count.
    std::uint64_t seen = looks_;
    SDL_Event wake{};
    wake.type = wake_event_type_;
    sdl_api().SDL_PushEvent(&wake);
    looked_.wait(lock, [&] { return looks_ != seen || stopping_; });
    if (stopping_) return;
  }
}

}  // namespace platform::sdl
