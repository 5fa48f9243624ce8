// One harmonic analysis on the longest waveform a location can hold (one channel of 32767
// samples with long impulse runs), with the window at the record's end, at 45 Hz (160 points,
// the most a cycle has) and at 60 Hz.
//
// Run: cmake --build build --target harmonic_bench && build/bench/harmonic_bench
// Prints the best and median time of the analysis alone (the cycle's points taken from the
// samples and 50 harmonics transformed), of "Analysis" on the headless screen (axes, bars,
// running results, the four largest) and of "eXit" (the waveform redrawn with the lines).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/scenario_location.h"
#include "main/database/location_paths.h"
#include "main/display/event_display.h"
#include "main/display/harmonic_analysis.h"
#include "main/display/harmonic_screen.h"
#include "platform/console.h"
#include "platform/headless_presenter.h"
#include "platform/queue_input.h"
#include "platform/virtual_clock.h"

namespace {

namespace fs = std::filesystem;
using namespace qvr;
using Clock = std::chrono::steady_clock;

// 4 s of one voltage channel with harmonics and long impulses: the sample area's 32767 words.
const char* kLongest = R"({
  "setups": [{"setup": 1, "ranges": {"A": 4}}],
  "events": [{"number": 1, "date": "06/14/94", "time": "09:00:00", "kind": "waveform",
    "setup": 1, "duration_ms": 4000,
    "channels": {"A": {"amplitude": 392,
      "harmonics": [{"order": 3, "percent": 5}, {"order": 5, "percent": 3}, {"order": 7, "percent": 1}],
      "impulses": [
      {"at_ms": 300, "peak": 600, "duration_us": 400, "ring_khz": 9},
      {"at_ms": 1500, "peak": 450, "duration_us": 400, "ring_khz": 9},
      {"at_ms": 2700, "peak": -500, "duration_us": 400, "ring_khz": 9},
      {"at_ms": 3900, "peak": 450, "duration_us": 400, "ring_khz": 9}]}}}]})";

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / "qvr_harmonic_bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const database::LocationPaths paths(dir);
  if (!bench::write_scenario_location(kLongest, paths).ok) {
    std::printf("the location could not be built\n");
    return 1;
  }
  auto clock = std::make_unique<platform::VirtualClock>();
  auto input = std::make_unique<platform::QueueInput>(clock.get());
  platform::Console console(std::move(clock), std::move(input),
                            std::make_unique<platform::HeadlessPresenter>(), true);
  console.mouse().initialise();
  const ui::ColourTable colours = ui::ColourTable::for_set(ui::ColourSet::Colour);
  database::ActiveLocation active;
  active.name = "BENCH";
  active.site_id = "0001";
  active.last_event_number = 1;
  display::EventDisplaySettings settings;
  int topic = 1;
  int frequency = 450;
  display::EventDisplayContext context{console,  colours, paths,     active,
                                       settings, topic,   frequency, {}};
  std::optional<display::ShownWaveform> shown;
  context.hooks.harmonic_screen = [&](const display::ShownWaveform& s) { shown.emplace(s); };

  display::EventDisplay d(context);
  if (!d.start(display::EventRequest::by_number(1))) return 1;
  // The window at the record's end: from the last zoom level's left edge there.
  d.handle_key('T');
  if (!shown) return 1;
  const double last_tick = shown->samples.last_tick();
  std::printf("%zu samples, last tick %.0f\n", shown->samples.values.size(), last_tick);

  for (int tenths : {450, 600}) {
    const int n = display::points_per_cycle(tenths);
    const double left = std::max(0.0, last_tick - display::cycle_ticks(tenths) - 256 * 8);
    double thd = 0;
    const bench::Times alone = bench::measure(2000, [&] {
      display::HarmonicAnalysis a(
          display::cycle_points(shown->samples, shown->record.waveform_scale, left, n));
      a.compute_all();
      thd = a.total_distortion();
    });
    std::printf("%.1f Hz, %d points, %d multiply-adds a harmonic: THD %.2f %%\n", tenths / 10.0, n,
                2 * n, thd);
    std::printf("  analysis alone: best %.4f ms, median %.4f ms\n", alone.best_ms, alone.median_ms);

    frequency = tenths;
    display::HarmonicScreen screen(context, *shown);
    screen.start();
    std::vector<double> exits;
    const bench::Times on_screen = bench::measure(50, [&] {
      screen.handle_key('A');
      const auto t0 = Clock::now();
      screen.handle_key('X');
      exits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    });
    std::sort(exits.begin(), exits.end());
    std::printf(
        "  \"Analysis\" and \"eXit\" on the screen: best %.3f ms, median %.3f ms (eXit alone: "
        "median %.3f ms)\n",
        on_screen.best_ms, on_screen.median_ms, exits[exits.size() / 2]);
    screen.handle_key('X');
  }
  fs::remove_all(dir);
  return 0;
}
