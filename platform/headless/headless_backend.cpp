#include "platform/headless/headless_backend.h"

#include <poll.h>

#include <cerrno>

namespace platform {
namespace {

// No outside input reaches a headless run (a script is played by the Machine itself), and
// nothing is shown or heard: the Machine keeps the sound log.
class HeadlessBackend final : public Backend {
 public:
  std::int64_t now_us() override { return now_us_; }

  bool poll(InputState&, std::int64_t idle_wait_us) override {
    if (idle_wait_us <= 0) return false;
    if (watched_ < 0) {
      now_us_ += idle_wait_us;
      return false;
    }
    // A child is at work: the wait is a real one, cut short by its output, so that the
    // script's next action comes after the output it answers. The clock moves on by the whole
    // wait all the same: a child that writes without pause must not stop time.
    pollfd output{watched_, POLLIN, 0};
    int timeout_ms = static_cast<int>((idle_wait_us + 999) / 1000);
    while (::poll(&output, 1, timeout_ms) < 0 && errno == EINTR) {
    }
    now_us_ += idle_wait_us;
    return false;
  }

  void watch_terminal(int descriptor) override { watched_ = descriptor; }

  void sleep_until(std::int64_t until_us) override {
    if (until_us > now_us_) now_us_ = until_us;
  }

  void frame_changed(const Framebuffer&) override {}
  void start_tone(int, std::int64_t) override {}
  void pointer_changed(runtime::PointerShape, bool) override {}

 private:
  std::int64_t now_us_ = 0;
  int watched_ = -1;
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend() {
  return std::make_unique<HeadlessBackend>();
}

}  // namespace platform
