// Rendering a full 640 x 350 frame from the adapter's memory, in both modes; the target is
// well under 2 ms a frame.
#include <benchmark/benchmark.h>

#include "platform/frame_render.h"
#include "platform/painter.h"

namespace {

using namespace qvr::platform;

// Fills the adapter once, before the timed loop, so only render_frame is measured; drawing the
// lines and allocating the pixel buffer stay outside the figure.
void BM_RenderGraphicsFrame(benchmark::State& state) {
  DisplayAdapter adapter;
  adapter.set_mode(VideoMode::Graphics);
  Painter painter(adapter);
  // Every line passes through the screen's centre: i = 0 runs from (0, 0) to (639, 349), i = 199
  // from (0, 199) to (639, 150). The mask cycles the colour through 0 to 15.
  for (int i = 0; i < 200; ++i) painter.line({0, i}, {639, 349 - i}, i & 15);
  std::vector<std::uint32_t> rgb(kFramePixels);
  for (auto _ : state) {
    benchmark::DoNotOptimize(render_frame(adapter, rgb).ok());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderGraphicsFrame)->Unit(benchmark::kMicrosecond);

void BM_RenderTextFrame(benchmark::State& state) {
  DisplayAdapter adapter;
  for (int r = 1; r <= kTextRows; ++r) {
    for (int c = 1; c <= kTextColumns; ++c) {
      // The casts keep the low 8 bits, so the values wrap: r = 3, c = 16 gives 256, stored as 0.
      adapter.text().set_cell(
          r, c,
          TextCell{static_cast<std::uint8_t>(r * 80 + c), static_cast<std::uint8_t>(r * 7 + c)});
    }
  }
  adapter.text().show_cursor(true);
  std::vector<std::uint32_t> rgb(kFramePixels);
  for (auto _ : state) {
    benchmark::DoNotOptimize(render_frame(adapter, rgb).ok());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderTextFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
