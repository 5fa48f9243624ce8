// The event display with the largest waveforms a location can hold: one channel of 32767
// samples, and four channels overlaid (voltage and current) sharing the sample area.
//
// Run: cmake --build build --target event_display_bench && build/bench/event_display_bench
// Prints, for each case, the best and the median time of a load (index search, samples read
// and decoded, description, whole record drawn) and of a redraw of the view (grid, scale line
// and curves), and the process's peak memory after each case.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "bench/scenario_location.h"
#include "main/database/location_paths.h"
#include "main/display/event_display.h"
#include "platform/console.h"
#include "platform/headless_presenter.h"
#include "platform/queue_input.h"
#include "platform/virtual_clock.h"

namespace {

namespace fs = std::filesystem;
using namespace qvr;

// One voltage channel of 4 s (the longest a scenario makes) with long impulses: more words
// than the sample area keeps, so the conversion stores the most there can be, 32767.
const char* kLongest = R"({
  "setups": [{"setup": 1, "ranges": {"A": 4}}],
  "events": [{"number": 1, "date": "06/14/94", "time": "09:00:00", "kind": "waveform",
    "setup": 1, "duration_ms": 4000,
    "channels": {"A": {"amplitude": 392, "impulses": [
      {"at_ms": 300, "peak": 600, "duration_us": 400, "ring_khz": 9},
      {"at_ms": 900, "peak": -500, "duration_us": 400, "ring_khz": 9},
      {"at_ms": 1500, "peak": 450, "duration_us": 400, "ring_khz": 9},
      {"at_ms": 2100, "peak": 600, "duration_us": 400, "ring_khz": 9},
      {"at_ms": 2700, "peak": -500, "duration_us": 400, "ring_khz": 9},
      {"at_ms": 3300, "peak": 450, "duration_us": 400, "ring_khz": 9},
      {"at_ms": 3900, "peak": 450, "duration_us": 400, "ring_khz": 9}]}}}]})";

// Three voltages and a current over 1.13 s, overlaid.
const char* kFourChannels = R"({
  "setups": [{"setup": 1, "ranges": {"A": 4, "B": 4, "C": 4, "D": 2}}],
  "events": [{"number": 1, "date": "06/14/94", "time": "09:00:00", "kind": "waveform",
    "setup": 1, "duration_ms": 1130,
    "channels": {
      "A": {"amplitude": 392, "impulses": [{"at_ms": 300, "peak": 600, "duration_us": 60}]},
      "B": {"amplitude": 391, "phase_deg": -120},
      "C": {"amplitude": 393, "phase_deg": 120},
      "D": {"amplitude": 300, "phase_deg": -30,
            "changes": [{"start_ms": 400, "end_ms": 700, "factor": 2.8}]}}}]})";

bool write_location(const std::string& json, const database::LocationPaths& paths) {
  const bench::ScenarioLocation built = bench::write_scenario_location(json, paths);
  if (!built.error.empty()) std::printf("  %s\n", built.error.c_str());
  if (!built.ok) return false;
  const database::ConvertedLocation& location = built.conversion.location;
  int longest = 0;
  for (const auto& r : location.index.records) longest = std::max(longest, r.last_sample_index + 1);
  std::printf("  %zu channel record(s), the longest %d samples\n", location.index.records.size(),
              longest);
  return true;
}

bool run_case(const char* name, const char* json, bool overlaid) {
  std::printf("%s\n", name);
  const fs::path dir = fs::temp_directory_path() / "qvr_event_display_bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const database::LocationPaths paths(dir);
  if (!write_location(json, paths)) {
    std::printf("  the location could not be built\n");
    return false;
  }
  auto clock = std::make_unique<platform::VirtualClock>();
  auto input = std::make_unique<platform::QueueInput>(clock.get());
  platform::Console console(std::move(clock), std::move(input),
                            std::make_unique<platform::HeadlessPresenter>(), true);
  console.mouse().initialise();
  const ui::ColourTable colours = ui::ColourTable::for_set(ui::ColourSet::Colour);
  database::ActiveLocation active;
  active.name = "BENCH";
  active.name.resize(42, ' ');
  active.site_id = "0001";
  active.last_event_number = 1;
  display::EventDisplaySettings settings;
  settings.overlaid_curves = overlaid;
  int topic = 1;
  int frequency = 600;
  display::EventDisplayContext context{console,  colours, paths,     active,
                                       settings, topic,   frequency, {}};

  bool ok = true;
  const bench::Times load = bench::measure(20, [&] {
    display::EventDisplay d(context);
    ok = ok && d.start(display::EventRequest::by_number(1));
  });
  display::EventDisplay d(context);
  ok = ok && d.start(display::EventRequest::by_number(1));
  const bench::Times redraw = bench::measure(200, [&] { d.redraw_view(); });
  const display::EventDisplayStatus s = d.status();
  std::printf("  %d curve(s) drawn, %g us and %g units per division\n", s.channels_drawn,
              s.horizontal_scale, s.vertical_scale);
  std::printf("  load and draw: best %.2f ms, median %.2f ms\n", load.best_ms, load.median_ms);
  std::printf("  redraw:        best %.2f ms, median %.2f ms (target under 5 ms)\n", redraw.best_ms,
              redraw.median_ms);
  std::printf("  peak memory of the process: %ld KiB\n", bench::status_kilobytes("VmHWM"));
  fs::remove_all(dir);
  return ok && redraw.median_ms < 5.0;
}

}  // namespace

int main() {
  std::printf("peak memory before: %ld KiB\n", bench::status_kilobytes("VmHWM"));
  bool ok = run_case("longest waveform, one channel", kLongest, false);
  ok = run_case("four channels overlaid", kFourChannels, true) && ok;
  return ok ? 0 : 1;
}
