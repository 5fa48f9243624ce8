// The location report of the largest location (32000 index records less the header: RMS
// sags and their returns on four channels, with power off and on between them), and the cost
// of each waveform picture on the demo location.
//
// Run: cmake --build build --target report_bench && build/bench/report_bench
// Prints the time of a whole report (page, CSV files, trend plots) of the largest location
// against its target, the size of its page, and the time of the demo location's report with
// its waveform pictures. Exit code 1 when the target is missed.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench_support.h"
#include "bench/scenario_location.h"
#include "common/analyzer/transfer_file.h"
#include "main/database/index_file.h"
#include "main/database/location_list_file.h"
#include "main/database/location_paths.h"
#include "main/export/export_location.h"
#include "main/export/report.h"

namespace {

namespace fs = std::filesystem;
using namespace qvr;

constexpr int kRecords = 31999;
// "A report in seconds, not minutes": the whole report of the largest location within 2 s.
constexpr double kReportTargetMs = 2000;

void write_list(const database::LocationPaths& paths, const std::string& name) {
  database::LocationList list;
  list.next_site_number = 2;
  list.entries.push_back(database::LocationEntry::make(name, "06/14/94", "09:30:00", 1, "0001"));
  bench::write_bytes(paths.list_file(), list.encode());
}

// Sags every 30 seconds on the channels in turn: NORMAL_TO_LO, then LO_TO_NORMAL 0.2 to 3 s
// later, and a power off and on every 500 records.
void write_largest_location(const database::LocationPaths& paths) {
  database::IndexFile index;
  index.header.channel_mask = 0x0F;
  index.header.record_count = kRecords + 1;
  for (int i = 0; i < kRecords; ++i) {
    database::IndexRecord r;
    const int pair = i / 2;
    const std::int64_t at = static_cast<std::int64_t>(pair) * 3000 + (i % 2) * (20 + pair % 280);
    r.date = 5000 + static_cast<std::int32_t>(at / 8640000);
    r.time = static_cast<std::int32_t>(at % 8640000);
    r.event_number = i + 1;
    r.channel = 'A' + pair % 4;
    r.type = i % 500 == 498   ? database::kTypePowerOff
             : i % 500 == 499 ? database::kTypePowerOn
             : i % 2 == 0     ? 18
                              : 20;
    r.rms_value = i % 2 == 0 ? 40.0f + static_cast<float>(pair % 70) : 120.0f;
    r.rms_maximum = r.rms_minimum = r.rms_value;
    r.high_limit = 132.0f;
    r.low_limit = 108.0f;
    r.channel_units = "Volts  ";
    index.records.push_back(r);
  }
  (void)paths.ensure_database_directory();
  bench::write_bytes(paths.index_file("0001"), index.encode());
  const auto header = analyzer::build_transfer_header({"E300", "E300", "06/14/94", "09:30:00"});
  std::vector<std::uint8_t> graph(header.begin(), header.end());
  graph.resize(4096, 0);
  bench::write_bytes(paths.graph_file("0001"), graph);
  write_list(paths, "LARGEST LOCATION");
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / "qvrreportbench";
  fs::remove_all(dir);
  fs::create_directories(dir / "largest");
  const database::LocationPaths largest(dir / "largest");
  write_largest_location(largest);
  const auto location = exports::open_location(largest.program_directory(), "0001");
  if (!location.ok()) {
    std::fprintf(stderr, "report_bench: %s\n", location.error().c_str());
    return 1;
  }
  exports::ReportSummary summary;
  const bench::Times whole = bench::measure(3, [&] {
    auto written = exports::write_report(*location, dir / "largest-report", {});
    if (written.ok()) summary = *written;
  });
  std::printf("report of %d records: %zu disturbances, %zu pictures\n", kRecords,
              summary.disturbances, summary.pictures);
  const bool met =
      bench::report_figure("location report of 32 000 index records", whole, kReportTargetMs, "ms");
  std::printf("page: %zu KB\n", read_text(dir / "largest-report" / "index.html").size() / 1024);

  fs::create_directories(dir / "demo");
  const database::LocationPaths demo(dir / "demo");
  const bench::ScenarioLocation built = bench::write_scenario_location(
      read_text(QVR_SOURCE_DIR "/tools/qvrsim/scenarios/demo.json"), demo);
  if (!built.ok) {
    std::fprintf(stderr, "report_bench: %s\n", built.error.c_str());
    return 1;
  }
  write_list(demo, "DEMO");
  const auto demo_location = exports::open_location(demo.program_directory(), "0001");
  if (!demo_location.ok()) return 1;
  const bench::Times pictures = bench::measure(3, [&] {
    auto written = exports::write_report(*demo_location, dir / "demo-report", {});
    if (written.ok()) summary = *written;
  });
  std::printf("demo report, %zu pictures:         best %8.1f ms  median %8.1f ms\n",
              summary.pictures, pictures.best_ms, pictures.median_ms);
  std::printf("peak memory: %ld KB\n", bench::peak_rss_kilobytes());
  fs::remove_all(dir);
  return met ? 0 : 1;
}
