// Presenting while drawing: a loop that redraws a status line for every record calls
// frame_changed after each drawing call. The window shows the picture at the display's rate,
// so the loop must run almost as fast as with a backend that shows nothing.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/graphics/framebuffer.h"
#include "platform/sdl/private/test_hooks.h"
#include "platform/sdl/sdl_backend.h"

namespace {

// Stands in for a window at no cost: each frame is accepted and dropped, so a loop run against it
// times the drawing plus one virtual call. That is the baseline for the window runs.
class NoBackend final : public platform::Backend {
 public:
  std::int64_t now_us() override { return 0; }
  bool poll(platform::InputState&, std::int64_t) override { return false; }
  void sleep_until(std::int64_t) override {}
  void frame_changed(const platform::Framebuffer&) override {}
  void start_tone(int, std::int64_t) override {}
  void pointer_changed(runtime::PointerShape, bool) override {}
};

enum class Drawing { status_line, one_cell };

void draw(platform::Framebuffer& screen, Drawing drawing, int record) {
  const platform::TextStyle style{runtime::colour::black, runtime::colour::light_grey};
  if (drawing == Drawing::status_line) {
    // The fixed text takes 17 characters and the widest int 11, so with the terminator at most 29
    // of the 40 bytes are used.
    char text[40];
    std::snprintf(text, sizeof text, "Searching record %6d", record);
    screen.draw_text(236, 134, text, style);
  } else {
    // The least a drawing call does: one character cell of a progress count.
    char digit[2] = {static_cast<char>('0' + record % 10), '\0'};
    // Only the last digit is drawn, so record 57 shows "7" and the cell changes with each record.
    screen.draw_text(236, 134, digit, style);
  }
}

// The screen is set up before the timed loop, so only drawing and the backend's reaction to it are
// counted.
void drawing_loop(benchmark::State& state, platform::Backend& backend, Drawing drawing) {
  platform::Framebuffer screen;
  screen.set_mode(runtime::ScreenMode::graphics_640x480);
  int record = 0;
  for (auto _ : state) {
    draw(screen, drawing, ++record);
    backend.frame_changed(screen);
    // Makes the compiler treat the pixels as read, so it cannot drop drawing whose result
    // NoBackend ignores.
    benchmark::ClobberMemory();
  }
}

// The last argument 0 keeps a driver already chosen in the environment. Null is returned after the
// benchmark has been marked as skipped, so callers must return before using it.
std::unique_ptr<platform::Backend> window(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string error;
  std::unique_ptr<platform::Backend> backend = platform::make_sdl_backend(error);
  if (!backend) state.SkipWithError(error.c_str());
  return backend;
}

void BM_StatusLineShownNowhere(benchmark::State& state) {
  NoBackend backend;
  drawing_loop(state, backend, Drawing::status_line);
}

void BM_StatusLineShownInAWindow(benchmark::State& state) {
  std::unique_ptr<platform::Backend> backend = window(state);
  if (!backend) return;
  // Read before the loop so that earlier pictures are left out: 10 before and 70 after count as
  // 60, which kIsRate then divides by the measured time.
  int presented = platform::sdl::present_count(*backend);
  drawing_loop(state, *backend, Drawing::status_line);
  state.counters["frames"] = benchmark::Counter(platform::sdl::present_count(*backend) - presented,
                                                benchmark::Counter::kIsRate);
}

void BM_OneCellShownNowhere(benchmark::State& state) {
  NoBackend backend;
  drawing_loop(state, backend, Drawing::one_cell);
}

void BM_OneCellShownInAWindow(benchmark::State& state) {
  std::unique_ptr<platform::Backend> backend = window(state);
  if (!backend) return;
  int presented = platform::sdl::present_count(*backend);
  drawing_loop(state, *backend, Drawing::one_cell);
  state.counters["frames"] = benchmark::Counter(platform::sdl::present_count(*backend) - presented,
                                                benchmark::Counter::kIsRate);
}

BENCHMARK(BM_StatusLineShownNowhere)->MinTime(1.0);
BENCHMARK(BM_StatusLineShownInAWindow)->MinTime(1.0);
BENCHMARK(BM_OneCellShownNowhere)->MinTime(1.0);
BENCHMARK(BM_OneCellShownInAWindow)->MinTime(1.0);

}  // namespace
