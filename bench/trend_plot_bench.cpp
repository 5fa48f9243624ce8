// Building the plot cache of the largest location the plots read (32000 index records less
// the header: RMS records on four channels with power records between them) and drawing its
// RMS/Impulse plot over the whole location and zoomed in.
//
// Run: cmake --build build --target trend_plot_bench && build/bench/trend_plot_bench
// Prints the best and the median time of a full build of the cache through the driver's
// client file, the figure with its target (min, median and max of a redraw of the whole
// location), the time of a redraw of a window of one hour, and the process's peak memory.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "launcher/resident_driver.h"
#include "main/database/index_file.h"
#include "main/database/location_paths.h"
#include "main/database/plot_cache.h"
#include "main/plots/driver_cache_file.h"
#include "main/plots/plot_loader.h"
#include "main/plots/trend_plot.h"
#include "platform/console.h"
#include "platform/headless_presenter.h"
#include "platform/queue_input.h"
#include "platform/virtual_clock.h"

namespace {

namespace fs = std::filesystem;
using namespace qvr;

constexpr int kRecords = 31999;

// An index file of RMS records on A to D every 30 seconds with a power off and on every
// 500 records, and a graph file that holds no extreme blocks (the index values are used).
void write_location(const database::LocationPaths& paths) {
  database::IndexFile index;
  index.header.channel_mask = 0x0F;
  index.header.record_count = kRecords + 1;
  for (int i = 0; i < kRecords; ++i) {
    database::IndexRecord r;
    r.date = 5000 + i * 3000 / 8640000;
    r.time = (i * 3000) % 8640000;
    r.event_number = i / 4 + 1;
    r.channel = 'A' + i % 4;
    r.type = i % 500 == 498   ? database::kTypePowerOff
             : i % 500 == 499 ? database::kTypePowerOn
                              : 21 + i % 2;
    r.rms_maximum = 120.0f + static_cast<float>(i % 37);
    r.rms_minimum = 110.0f - static_cast<float>(i % 23);
    r.rms_value = 115.0f + static_cast<float>(i % 11);
    r.high_limit = 132.0f;
    r.low_limit = 108.0f;
    r.impulse_peak_positive = static_cast<float>(i % 97);
    r.impulse_peak_negative = -static_cast<float>(i % 89);
    r.channel_units = "Volts  ";
    index.records.push_back(r);
  }
  (void)paths.ensure_database_directory();
  bench::write_bytes(paths.index_file("0001"), index.encode());
  bench::write_bytes(paths.graph_file("0001"), std::vector<std::uint8_t>(256, 0));
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / "qvrplotbench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const database::LocationPaths paths(dir);
  write_location(paths);
  database::ActiveLocation active;
  active.name = std::string("LARGEST LOCATION") + std::string(26, ' ');
  active.site_id = "0001";

  platform::RecordingPrinterPort port;
  launcher::ResidentDriver driver(port);
  plots::DriverCacheFile file([&driver](launcher::Registers& r) { driver.call(r); });
  database::PlotCache cache(file, dir);

  plots::LoadResult loaded;
  const bench::Times build = bench::measure(5, [&] {
    cache.open();
    cache.forget_identity();
    plots::PlotLoadIo io{cache, paths, active, {}, {}};
    loaded = plots::load_plot_data(plots::PlotChoice::RmsImpulse, io);
    cache.close();
  });
  std::printf("cache build, %d records:   best %8.2f ms  median %8.2f ms\n",
              loaded.summary.record_count, build.best_ms, build.median_ms);

  auto clock = std::make_unique<platform::VirtualClock>();
  auto input = std::make_unique<platform::QueueInput>(clock.get());
  platform::Console console(std::move(clock), std::move(input),
                            std::make_unique<platform::HeadlessPresenter>(), true);
  console.mouse().initialise();
  const ui::ColourTable colours = ui::ColourTable::for_set(ui::ColourSet::Colour);
  output::PlotScaleValues scale;
  int help_topic = 1;
  cache.open();
  plots::TrendPlotContext context{console,     colours,        cache, loaded.summary.record_count,
                                  active.name, loaded.summary, scale, help_topic,
                                  {}};
  plots::TrendPlotState state;
  state.choice = plots::PlotChoice::RmsImpulse;
  plots::TrendPlot plot(context, state);
  plot.start();
  const bench::Times whole = bench::measure(30, [&] { plot.redraw(); });
  const bool met =
      bench::report_figure("trend plot redraw of 32 000 dense records", whole, 16.0, "ms");

  plot.handle_key('Z');
  state.left_x = state.zoom.current().x_left + 20 * 360000.0;
  state.right_x = state.left_x + 360000.0;
  plot.handle_key('Z');
  const bench::Times hour = bench::measure(20, [&] { plot.redraw(); });
  std::printf("redraw, one hour window:     best %8.2f ms  median %8.2f ms\n", hour.best_ms,
              hour.median_ms);
  std::printf("peak memory: %ld KB\n", bench::peak_rss_kilobytes());
  cache.close();
  fs::remove_all(dir);
  return met ? 0 : 1;
}
