// Drawing graphic text: what the status box costs when a search redraws it for every record.

#include <benchmark/benchmark.h>

#include "platform/graphics/framebuffer.h"

namespace {

void draw_text_line(benchmark::State& state, runtime::DrawMode mode, int x) {
  platform::Framebuffer screen;
  const platform::TextStyle style{runtime::colour::red, runtime::colour::light_grey, mode, false,
                                  16};
  for (auto _ : state) {
    benchmark::DoNotOptimize(screen.draw_text(x, 134, "Searching record 123", style));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 20);
}

void BM_DrawText20Replace(benchmark::State& state) {
  draw_text_line(state, runtime::DrawMode::replace, 236);
}
void BM_DrawText20ExclusiveOr(benchmark::State& state) {
  draw_text_line(state, runtime::DrawMode::exclusive_or, 236);
}
// Cells cut by the left edge of the screen take the pixel-by-pixel path.
void BM_DrawText20Clipped(benchmark::State& state) {
  draw_text_line(state, runtime::DrawMode::replace, -4);
}

// The two centred lines of the status box, drawn again without its panel.
void BM_StatusBoxLines(benchmark::State& state) {
  platform::Framebuffer screen;
  platform::TextStyle style{runtime::colour::black, runtime::colour::light_grey};
  for (auto _ : state) {
    style.foreground = runtime::colour::black;
    screen.draw_text(320 - 4 * 17, 20 + 92, "Kelmar v3.3 - FIND", style);
    style.foreground = runtime::colour::red;
    screen.draw_text(320 - 4 * 31, 20 + 114, " (will find each match in order)", style);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_DrawText20Replace);
BENCHMARK(BM_DrawText20ExclusiveOr);
BENCHMARK(BM_DrawText20Clipped);
BENCHMARK(BM_StatusBoxLines);

}  // namespace
