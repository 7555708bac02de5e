#pragma once
// Bytes sent to a target that may not take them at once (a pipe, a named pipe, a device),
// without ever waiting on it for long: the target is written without blocking, and between
// short waits for room the run goes on answering its user.

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/printer/sink.h"

namespace platform::printer {

// What a send gives back besides the system's errno values.
inline constexpr int send_timed_out = ETIMEDOUT;  // no byte taken for the patience's limit
inline constexpr int send_cancelled = ECANCELED;  // the user cancelled the printout

struct Outlet {
  // Writes what fits now: `written` bytes, EAGAIN when none fit.
  std::function<int(const char* data, std::size_t size, std::size_t& written)> write_some;
  // Waits at most `timeout_ms` for room.
  std::function<void(int timeout_ms)> wait_for_room;
};

// One turn of a wait on a target that runs in real time, `since` the target last took
// something: 0 to go on waiting, or why it stops (one of the two above). Once the user has
// been asked and chose to go on, the limit counts from the answer.
int wait_turn(Patience& patience, std::chrono::steady_clock::time_point& since);

// All the bytes, or the first failure.
int send_patiently(const Outlet& outlet, std::string_view bytes, Patience& patience);

// Waits for `ended` to become true while the patience allows it: 0, or one of the two above.
int wait_patiently(const std::function<bool()>& ended, Patience& patience);

// The text of a limit, "30 seconds".
std::string limit_text(std::chrono::milliseconds limit);

// A reader that went away (SIGPIPE) may not end the run and the unsaved records with it: the
// write fails with EPIPE instead. A file size limit is already a failed write (EFBIG) from the
// run's start-up on.
void keep_broken_pipes_from_ending_the_run();

runtime::PrintOutcome cancelled_outcome();

}  // namespace platform::printer
