// The text viewer on a store of 1,000,000 lines, headless: each scroll action (line down, page
// down, End, a slider jump) moves the text and redraws the whole work area of the window.

#include <benchmark/benchmark.h>

#include <string>

#include "app/runtime.h"
#include "app/settings.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "store/record_store.h"
#include "viewer/text_viewer.h"

namespace {

constexpr std::int32_t line_count = 1'000'000;

std::string line_of(std::int32_t number) {
  std::string line = "Recipe number " + std::to_string(number);
  line.resize(29, ' ');
  line += "Category        Source of the recipe       123";
  line.resize(static_cast<std::size_t>(store::record_length), ' ');
  return line;
}

// A headless machine with the store full and the viewer's window open on the work area.
class OpenViewer {
 public:
  OpenViewer() : machine_(options(), platform::make_headless_backend()) {
    runtime::set_screen_mode(runtime::ScreenMode::graphics_640x480);
    store::create_store(std::int64_t{line_count + 1} * store::record_length * 4);
    store::records.slots.reserve(line_count, std::size_t{line_count} * store::record_length);
    for (std::int32_t slot = 0; slot < line_count; ++slot) {
      store::set_record_line(slot, line_of(slot + 1));
    }
    store::records.record_count = line_count;
    runtime::WindowElements all{true, true, true, true, true, true, true, true};
    runtime::open_window(1, runtime::work_area(), all);
    state.line_count = line_count;
    viewer::draw_lines(state);
  }
  ~OpenViewer() { runtime::close_window(1); }

  viewer::ViewerState state;

 private:
  static platform::Options options() {
    platform::Options chosen;
    chosen.headless = true;
    return chosen;
  }
  platform::Machine machine_;
};

OpenViewer& open_viewer() {
  static OpenViewer viewer;
  return viewer;
}

void scroll(benchmark::State& bench, viewer::ScrollAction action) {
  OpenViewer& open = open_viewer();
  open.state.top_line = line_count / 2;
  for (auto _ : bench) {
    viewer::scroll_window(open.state, action);
    // Back where it started, so that every step moves the text and none stops at the end.
    if (open.state.top_line > line_count - 100) open.state.top_line = line_count / 2;
  }
  bench.SetItemsProcessed(bench.iterations());
}

void line_down(benchmark::State& bench) {
  scroll(bench, viewer::ScrollAction::line_down);
}
void page_down(benchmark::State& bench) {
  scroll(bench, viewer::ScrollAction::page_down);
}
void end_key(benchmark::State& bench) {
  scroll(bench, viewer::ScrollAction::last_line);
}

void slider_jump(benchmark::State& bench) {
  OpenViewer& open = open_viewer();
  int position = 0;
  for (auto _ : bench) {
    position = (position + 379) % 1001;
    viewer::scroll_window(open.state, viewer::ScrollAction::vertical_slider, position);
  }
  bench.SetItemsProcessed(bench.iterations());
}

BENCHMARK(line_down)->Unit(benchmark::kMicrosecond);
BENCHMARK(page_down)->Unit(benchmark::kMicrosecond);
BENCHMARK(end_key)->Unit(benchmark::kMicrosecond);
BENCHMARK(slider_jump)->Unit(benchmark::kMicrosecond);

}  // namespace
