// Presenting one full frame: rendering the adapter's memory into pixels, drawing the pointer
// and (for the window) uploading and showing it. Target: under 2 ms a frame.
// The window cases need a display (run under xvfb-run -a); without one they are skipped.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/display_adapter.h"
#include "platform/frame_render.h"
#include "platform/headless_presenter.h"
#include "platform/pointer_overlay.h"
#include "platform/sdl_presenter.h"

namespace qvr::platform {
namespace {

void fill_graphics(DisplayAdapter& adapter) {
  adapter.set_mode(VideoMode::Graphics);
  for (int y = 0; y < kScreenHeight; ++y) adapter.write_row(y, 0, kScreenWidth - 1, y % 16);
}

void fill_text(DisplayAdapter& adapter) {
  adapter.set_mode(VideoMode::Text);
  for (int row = 1; row <= kTextRows; ++row) {
    adapter.text().write(row, 1, std::string(80, static_cast<char>('A' + row)),
                         make_attribute(row % 16, (row + 3) % 8));
  }
}

void BM_RenderFrame(benchmark::State& state) {
  DisplayAdapter adapter;
  state.range(0) == 0 ? fill_text(adapter) : fill_graphics(adapter);
  std::vector<std::uint32_t> rgb(kFramePixels);
  for (auto _ : state) {
    (void)render_frame(adapter, rgb);
    draw_pointer(rgb, adapter.mode(), PointerView{true, 300, 200, kPointerCrossHair});
    benchmark::DoNotOptimize(rgb.data());
  }
}
BENCHMARK(BM_RenderFrame)->Arg(0)->Arg(1)->ArgName("graphics")->Unit(benchmark::kMicrosecond);

void BM_PresentWindow(benchmark::State& state) {
  auto window = SdlPresenter::open(ScaleMode::Integer);
  if (!window) {
    state.SkipWithError(window.error().c_str());
    return;
  }
  DisplayAdapter adapter;
  state.range(0) == 0 ? fill_text(adapter) : fill_graphics(adapter);
  int x = 0;
  for (auto _ : state) {
    adapter.mark_changed();  // a new frame every time: render + upload + show
    (*window)->present(adapter, PointerView{true, x++ % 640, 200, kPointerArrow});
  }
}
BENCHMARK(BM_PresentWindow)->Arg(0)->Arg(1)->ArgName("graphics")->Unit(benchmark::kMicrosecond);

// Every pixel changes every frame (two pictures in turn): the worst case of a present.
void BM_PresentWindowWholeScreenChanges(benchmark::State& state) {
  auto window = SdlPresenter::open(ScaleMode::Integer);
  if (!window) {
    state.SkipWithError(window.error().c_str());
    return;
  }
  DisplayAdapter adapter;
  adapter.set_mode(VideoMode::Graphics);
  int frame = 0;
  for (auto _ : state) {
    adapter.clear_graphics(static_cast<std::uint8_t>(1 + frame++ % 2));
    (*window)->present(adapter, PointerView{true, 300, 200, kPointerArrow});
  }
}
BENCHMARK(BM_PresentWindowWholeScreenChanges)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qvr::platform

BENCHMARK_MAIN();
