// Start-up to the first frame shown, and the status box redrawn without its panel as the
// searches do for every record: headless, and with a window presenting the frames.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/runtime.h"
#include "app/startup.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/sdl/sdl_backend.h"
#include "ui/screen.h"

namespace {

enum class Display { headless, window };

// The backend of the display, or nothing (the benchmark then skipped) when no window opens.
std::unique_ptr<platform::Backend> make_backend(benchmark::State& state, Display display) {
  if (display == Display::headless) return platform::make_headless_backend();
  std::string error;
  std::unique_ptr<platform::Backend> backend = platform::make_sdl_backend(error);
  if (!backend) state.SkipWithError(("no window could be opened: " + error).c_str());
  return backend;
}

platform::Options options_for(Display display) {
  platform::Options options;
  options.headless = display == Display::headless;
  return options;
}

// Passes everything to the real backend and ends the run at the first look for input, just
// after the picture has been handed over to be shown.
class UntilFirstLook : public platform::Backend {
 public:
  explicit UntilFirstLook(std::unique_ptr<platform::Backend> real) : real_(std::move(real)) {}
  std::int64_t now_us() override { return real_->now_us(); }
  bool poll(platform::InputState&, std::int64_t) override { throw platform::RunEnded{0}; }
  void sleep_until(std::int64_t until_us) override { real_->sleep_until(until_us); }
  void frame_changed(const platform::Framebuffer& screen) override { real_->frame_changed(screen); }
  void start_tone(int hz, std::int64_t duration_us) override { real_->start_tone(hz, duration_us); }
  void pointer_changed(runtime::PointerShape shape, bool visible) override {
    real_->pointer_changed(shape, visible);
  }

 private:
  std::unique_ptr<platform::Backend> real_;
};

void start_up_to_first_frame(benchmark::State& state, Display display) {
  std::filesystem::path directory = std::filesystem::temp_directory_path() / "kelmar-bench";
  std::filesystem::create_directories(directory);
  std::filesystem::current_path(directory);
  for (auto _ : state) {
    std::unique_ptr<platform::Backend> backend = make_backend(state, display);
    if (!backend) return;
    platform::Machine machine(options_for(display),
                              std::make_unique<UntilFirstLook>(std::move(backend)));
    try {
      app::run_kelmar();
    } catch (const platform::RunEnded&) {
    }
  }
}

void status_redraw(benchmark::State& state, Display display) {
  std::unique_ptr<platform::Backend> backend = make_backend(state, display);
  if (!backend) return;
  platform::Machine machine(options_for(display), std::move(backend));
  runtime::set_screen_mode(runtime::ScreenMode::graphics_640x480);
  ui::StatusLines lines{"Searching ...", " File #    "};
  ui::show_status(lines, ui::Panel::drawn);
  int file_number = 0;
  for (auto _ : state) {
    // What the search loops do: a new number in the second line, then the lines drawn again.
    file_number = (file_number + 1) % 10000;
    std::string digits = std::to_string(file_number) + "    ";
    lines.status_line2.replace(7, 4, digits, 0, 4);
    ui::show_status(lines, ui::Panel::left_as_is);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(start_up_to_first_frame, headless, Display::headless)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(start_up_to_first_frame, window, Display::window)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(status_redraw, headless, Display::headless);
BENCHMARK_CAPTURE(status_redraw, window, Display::window);

}  // namespace
