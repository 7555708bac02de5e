/*
 * Writes a printout to a descriptor that never blocks, with send_patiently() driving the writes
 * and the waits for room through two lambdas. The first failure is kept and turns later writes
 * away, while finish() still closes the descriptor.
 */
#include "platform/printer/device_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "platform/printer/patient_send.h"

namespace platform::printer {

DeviceSink::~DeviceSink() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

runtime::PrintOutcome DeviceSink::open(const std::string& path) {
  keep_broken_pipes_from_ending_the_run();
  do {
    // With O_NONBLOCK, opening a named pipe that has no reader fails at once instead of waiting;
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal.
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (descriptor_ < 0 && errno == EINTR);
  if (descriptor_ < 0) first_failure_ = {std::strerror(errno)};
  return first_failure_;
}

runtime::PrintOutcome DeviceSink::write(std::string_view bytes) {
  if (!first_failure_.ok()) return first_failure_;
  Outlet device{[this](const char* data, std::size_t size, std::size_t& written) {
                  written = 0;
                  ssize_t count = ::write(descriptor_, data, size);
                  // An interrupted write is reported with the same code as a device that has no
                  // room.
                  if (count < 0) return errno == EINTR ? EAGAIN : errno;
                  written = static_cast<std::size_t>(count);
                  return 0;
                },
                [this](int timeout_ms) {
                  pollfd room{descriptor_, POLLOUT, 0};
                  ::poll(&room, 1, timeout_ms);
                }};
  int error = send_patiently(device, bytes, patience_);
  if (error == send_timed_out) {
    first_failure_ = {"the printer has taken nothing for " + limit_text(patience_.limit())};
  } else if (error == send_cancelled) {
    first_failure_ = cancelled_outcome();
  } else if (error != 0) {
    first_failure_ = {std::strerror(error)};
  }
  return first_failure_;
}

runtime::PrintOutcome DeviceSink::finish() {
  // The close comes before the test of first_failure_, so it also runs after a failed write.
  if (descriptor_ >= 0 && ::close(descriptor_) != 0 && first_failure_.ok()) {
    first_failure_ = {std::strerror(errno)};
  }
  // Forgetting the number keeps the destructor from closing it a second time, when it may already
  // belong to another file.
  descriptor_ = -1;
  return first_failure_;
}

}  // namespace platform::printer
