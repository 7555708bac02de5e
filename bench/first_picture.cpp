// Kelmar's start-up in a window, ended as soon as its first picture has been presented: what
// the start-up bench times as a whole process next to hello_window. Built twice: as the program
// is (SDL loaded when the window opens), and linked to SDL as it once was, for the comparison
// with the start-up of before.

#include <filesystem>
#include <memory>
#include <string>

#include "app/startup.h"
#include "platform/machine.h"
#include "platform/sdl/private/test_hooks.h"
#include "platform/sdl/sdl_backend.h"

namespace {

// Passes everything to the window and ends the run once a picture has been presented, or at
// the first look for input.
class UntilFirstLook : public platform::Backend {
 public:
  explicit UntilFirstLook(std::unique_ptr<platform::Backend> real) : real_(std::move(real)) {}
  std::int64_t now_us() override { return real_->now_us(); }
  bool poll(platform::InputState&, std::int64_t) override { throw platform::RunEnded{0}; }
  void sleep_until(std::int64_t until_us) override {
    real_->sleep_until(until_us);
    if (platform::sdl::present_count(*real_) > 0) throw platform::RunEnded{0};
  }
  void frame_changed(const platform::Framebuffer& screen) override {
    real_->frame_changed(screen);
    if (platform::sdl::present_count(*real_) > 0) throw platform::RunEnded{0};
  }
  void start_tone(int hz, std::int64_t duration_us) override { real_->start_tone(hz, duration_us); }
  void pointer_changed(runtime::PointerShape shape, bool visible) override {
    real_->pointer_changed(shape, visible);
  }

 private:
  std::unique_ptr<platform::Backend> real_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) std::filesystem::current_path(argv[1]);
  std::string error;
  std::unique_ptr<platform::Backend> window = platform::make_sdl_backend(error);
  if (window == nullptr) return 1;
  platform::Machine machine(platform::Options{},
                            std::make_unique<UntilFirstLook>(std::move(window)));
  try {
    app::run_kelmar();
  } catch (const platform::RunEnded&) {
  }
  return 0;
}
