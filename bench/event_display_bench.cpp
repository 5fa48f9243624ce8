// The event display with the largest waveforms a location can hold: one channel of 32767
// samples, and four channels overlaid (voltage and current) sharing the sample area.
//
// Run: cmake --build build --target event_display_bench && build/bench/event_display_bench
// Prints, for each case, the best and the median time of a load (index search, samples read
// and decoded, description, whole record drawn) and of a redraw of the view (grid, scale line
// and curves), and the process's peak memory after each case.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/analyzer/transfer_file.h"
#include "main/database/conversion.h"
#include "main/database/location_paths.h"
#include "main/display/event_display.h"
#include "platform/console.h"
#include "platform/headless_presenter.h"
#include "platform/queue_input.h"
#include "platform/virtual_clock.h"
#include "tools/qvrsim/image_builder.h"
#include "tools/qvrsim/scenario.h"

namespace {

namespace fs = std::filesystem;
using namespace qvr;
using Clock = std::chrono::steady_clock;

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
  auto scenario = qvrsim::parse_scenario(json);
  if (!scenario.ok()) {
    std::printf("  %s\n", scenario.error().c_str());
    return false;
  }
  auto area = qvrsim::build_data_area(*scenario);
  if (!area.ok()) {
    std::printf("  %s\n", area.error().c_str());
    return false;
  }
  const auto header = analyzer::build_transfer_header({"E300", "E300", "06/14/94", "09:30:00"});
  std::vector<std::uint8_t> file(header.size() + area->bytes.size());
  std::copy(header.begin(), header.end(), file.begin());
  std::copy(area->bytes.begin(), area->bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(header.size()));
  const auto out = database::convert_transfer_image(file, {});
  if (!out.ok()) {
    std::printf("  %s\n", out.message.c_str());
    return false;
  }
  if (!paths.ensure_database_directory().ok()) return false;
  auto put = [](const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  put(paths.index_file("0001"), out.location.index.encode());
  put(paths.graph_file("0001"), out.location.graph);
  int longest = 0;
  for (const auto& r : out.location.index.records) longest = std::max(longest, r.last_sample_index + 1);
  std::printf("  %zu channel record(s), the longest %d samples\n", out.location.index.records.size(), longest);
  return true;
}

long peak_memory_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

struct Times {
  double best_ms = 0;
  double median_ms = 0;
};

template <typename F>
Times measure(int runs, F&& f) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms.front(), ms[ms.size() / 2]};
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
  display::EventDisplayContext context{console, colours, paths, active, settings, topic, frequency, {}};

  bool ok = true;
  const Times load = measure(20, [&] {
    display::EventDisplay d(context);
    ok = ok && d.start(display::EventRequest::by_number(1));
  });
  display::EventDisplay d(context);
  ok = ok && d.start(display::EventRequest::by_number(1));
  const Times redraw = measure(200, [&] { d.redraw_view(); });
  const display::EventDisplayStatus s = d.status();
  std::printf("  %d curve(s) drawn, %g us and %g units per division\n", s.channels_drawn,
              s.horizontal_scale, s.vertical_scale);
  std::printf("  load and draw: best %.2f ms, median %.2f ms\n", load.best_ms, load.median_ms);
  std::printf("  redraw:        best %.2f ms, median %.2f ms (target under 5 ms)\n", redraw.best_ms,
              redraw.median_ms);
  std::printf("  peak memory of the process: %ld KiB\n", peak_memory_kib());
  fs::remove_all(dir);
  return ok && redraw.median_ms < 5.0;
}

}  // namespace

int main() {
  std::printf("peak memory before: %ld KiB\n", peak_memory_kib());
  bool ok = run_case("longest waveform, one channel", kLongest, false);
  ok = run_case("four channels overlaid", kFourChannels, true) && ok;
  return ok ? 0 : 1;
}
