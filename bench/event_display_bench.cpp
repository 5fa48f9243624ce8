// The event display with the largest waveforms a location can hold: one channel of 32767
// samples, and four channels overlaid (voltage and current) sharing the sample area.
//
// Run: cmake --build build --target event_display_bench && build/bench/event_display_bench
// and the time to open the last of 32 000 events.
// Prints, for each case, the best and the median time of a load (index search, samples read
// and decoded, description, whole record drawn) and of a redraw of the view (grid, scale line
// and curves), and the process's peak memory after each case.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "bench/scenario_location.h"
#include "main/database/index_file.h"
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
  const bool redraw_met = bench::report_figure("  waveform redraw", redraw, 5.0, "ms");
  std::printf("  peak memory of the process: %ld KiB\n", bench::status_kilobytes("VmHWM"));
  fs::remove_all(dir);
  return ok && redraw_met;
}

// The largest location the display opens: 32 000 index records after the header (4.6 MB),
// RMS events on four channels (8 000 event numbers, four records each) with power records
// between them and a waveform of 2 000 samples every 100 records, the last one a waveform.
constexpr int kEvents = 32000;
constexpr int kLastEventNumber = kEvents / 4;

void write_largest_location(const database::LocationPaths& paths) {
  database::IndexFile index;
  index.header.channel_mask = 0x0F;
  index.header.record_count = static_cast<float>(kEvents + 1);
  constexpr int kSamples = 2000;
  std::vector<std::uint8_t> graph(2048, 0);
  const auto samples_at = static_cast<std::int32_t>(graph.size() + 1);
  for (int s = 0; s < kSamples; ++s) {
    const int v = static_cast<int>(1000 * std::sin(s * 0.05)) & 0x0FFF;
    graph.push_back(static_cast<std::uint8_t>(v & 0xFF));
    graph.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  for (int i = 0; i < kEvents; ++i) {
    database::IndexRecord r;
    r.date = 5000 + i / 2000;
    r.time = (i % 2000) * 4000;
    r.event_number = i / 4 + 1;
    r.channel = 'A' + i % 4;
    r.channel_units = "Volts  ";
    r.type = i % 500 == 498   ? database::kTypePowerOff
             : i % 500 == 499 ? database::kTypePowerOn
                              : 17 + i % 4;
    r.rms_maximum = 120.0f + static_cast<float>(i % 37);
    r.rms_minimum = 110.0f - static_cast<float>(i % 23);
    r.rms_value = 115;
    r.high_limit = 132;
    r.low_limit = 108;
    if (i % 100 == 99 || i == kEvents - 1) {
      r.type = database::kTypeWaveform;
      r.data_offset = samples_at;
      r.setup_offset = 1;
      r.last_sample_index = kSamples - 1;
      r.value1 = 1000;
      r.value2 = -1000;
      r.waveform_scale = 0.5f;
    }
    index.records.push_back(r);
  }
  (void)paths.ensure_database_directory();
  bench::write_bytes(paths.index_file("0001"), index.encode());
  bench::write_bytes(paths.graph_file("0001"), graph);
}

bool run_last_event_case() {
  std::printf("the last event of %d index records\n", kEvents);
  const fs::path dir = fs::temp_directory_path() / "qvr_event_open_bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const database::LocationPaths paths(dir);
  write_largest_location(paths);
  auto clock = std::make_unique<platform::VirtualClock>();
  auto input = std::make_unique<platform::QueueInput>(clock.get());
  platform::Console console(std::move(clock), std::move(input),
                            std::make_unique<platform::HeadlessPresenter>(), true);
  console.mouse().initialise();
  const ui::ColourTable colours = ui::ColourTable::for_set(ui::ColourSet::Colour);
  database::ActiveLocation active;
  active.name = "LARGEST";
  active.name.resize(42, ' ');
  active.site_id = "0001";
  active.last_event_number = kLastEventNumber;
  display::EventDisplaySettings settings;
  int topic = 1;
  int frequency = 600;
  display::EventDisplayContext context{console,  colours, paths,     active,
                                       settings, topic,   frequency, {}};
  bool ok = true;
  int shown = 0;
  auto open_last = [&] {
    display::EventDisplay d(context);
    ok = ok && d.start(display::EventRequest::by_number(0));  // 0: the last event
    shown = d.status().current_event_number;
  };
  const bench::Times first = bench::measure(1, open_last);
  const bench::Times again = bench::measure(30, open_last);
  std::printf("  event %d shown\n", shown);
  std::printf("  first open (the location's facts read): %.2f ms\n", first.median_ms);
  ok = bench::report_figure("  opening the last event", again, 10.0, "ms") && ok;
  ok = ok && shown == kLastEventNumber;
  fs::remove_all(dir);
  return ok;
}

}  // namespace

int main() {
  std::printf("peak memory before: %ld KiB\n", bench::status_kilobytes("VmHWM"));
  bool ok = run_case("longest waveform, one channel", kLongest, false);
  ok = run_case("four channels overlaid", kFourChannels, true) && ok;
  ok = run_last_event_case() && ok;
  return ok ? 0 : 1;
}
