// The trend plots of the report: the RMS/Impulse Plot of every recorded channel, the
// Frequency Plot and the Sensor Plot of every sensor, drawn headless by the trend plot views
// over plot data built as the Summaries menu builds them.
#include <bit>
#include <cstring>
#include <memory>

#include "main/database/plot_cache.h"
#include "main/export/headless_console.h"
#include "main/export/output_files.h"
#include "main/export/report.h"
#include "main/plots/plot_loader.h"
#include "main/plots/trend_plot.h"
#include "platform/console.h"
#include "platform/display_adapter.h"
#include "platform/frame_render.h"

namespace qvr::exports {

namespace fs = std::filesystem;

namespace {

// The plot records in memory instead of the resident driver's client file.
class MemoryCacheFile final : public database::CacheFile {
 public:
  // The name is ignored, and neither opening nor closing clears bytes_. Data written for one plot
  // kind stays until the next kind overwrites it.
  bool open(const std::string&) override { return true; }
  bool close() override { return true; }
  // Grows the store to fit: 16 bytes written at position 32 make it at least 48 bytes long. A gap
  // before the position is filled with zeros by resize.
  bool write(std::uint32_t position, std::span<const std::uint8_t> data) override {
    if (bytes_.size() < position + data.size()) bytes_.resize(position + data.size());
    std::memcpy(bytes_.data() + position, data.data(), data.size());
    return true;
  }
  // Bytes beyond the end read as zero and the call still succeeds. With 10 bytes stored, reading 4
  // at position 8 gives two stored bytes and two zeros.
  bool read(std::uint32_t position, std::span<std::uint8_t> buffer) override {
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      buffer[i] = position + i < bytes_.size() ? bytes_[position + i] : 0;
    }
    return true;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The stem goes into the file name and the title into the caption. Titles that get a channel or
// sensor appended carry their trailing space here.
struct PlotKind {
  plots::PlotChoice choice;
  const char* stem;
  const char* title;
};
constexpr PlotKind kKinds[] = {
    {plots::PlotChoice::RmsImpulse, "rms", "RMS/Impulse Plot, channel "},
    {plots::PlotChoice::Frequency, "frequency", "Frequency Plot"},
    {plots::PlotChoice::Sensor, "sensor", "Sensor Plot, sensor "},
};

// For each plot kind this loads the data into the cache, opens the plot on one shared console and
// steps through its views, saving each screen as a picture. A failure to load or write ends the
// whole run with an error. Every way out after the cache is opened must close it and remove the
// cache directory, or that directory would stay in the finished report.
Result<std::vector<ReportPicture>> trend_pictures(const ExportLocation& location,
                                                  const fs::path& directory) {
  std::vector<ReportPicture> pictures;
  // The cache's CACHE.ID goes to a directory of its own inside the report being built, so
  // that the program directory's own cache is left alone.
  const fs::path cache_directory = directory / ".plot-cache";
  std::error_code error;
  fs::create_directories(cache_directory, error);
  MemoryCacheFile file;
  database::PlotCache cache(file, cache_directory);
  const database::ActiveLocation active = database::ActiveLocation::of(location.entry);

  const std::unique_ptr<platform::Console> screen_console = headless_console();
  platform::Console& console = *screen_console;
  const ui::ColourTable colours = ui::ColourTable::for_set(ui::ColourSet::Colour);
  output::PlotScaleValues scale;
  int help_topic = 1;

  for (const PlotKind& kind : kKinds) {
    cache.open();
    plots::PlotLoadIo io{cache, location.paths, active, {}, {}};
    const plots::LoadResult loaded = plots::load_plot_data(kind.choice, io);
    if (loaded.outcome == plots::LoadOutcome::Unreadable) {
      cache.close();
      fs::remove_all(cache_directory, error);
      return make_error(loaded.message);
    }
    const plots::PlotDataSummary& summary = loaded.summary;
    int views = 1;
    // One view per set bit: a channel mask of 0101 in binary gives two views. Only the low four
    // bits count for channels and the low eight for sensors.
    if (kind.choice == plots::PlotChoice::RmsImpulse)
      views = std::popcount(unsigned(summary.channel_mask & 0x0F));
    if (kind.choice == plots::PlotChoice::Sensor)
      views = std::popcount(unsigned(summary.sensor_mask & 0xFF));
    // Without frequency events the view loop does not run, so no empty plot is saved.
    if (kind.choice == plots::PlotChoice::Frequency && summary.frequency_events == 0) views = 0;
    plots::TrendPlotContext context{
        console, colours, cache, summary.record_count, active.name, summary, scale, help_topic, {}};
    plots::TrendPlotState state;
    state.choice = kind.choice;
    plots::TrendPlot plot(context, state);
    for (int view = 0; view < views; ++view) {
      // The first view comes from start, each later one from the key N. If either fails, this kind
      // ends early without an error and the pictures made so far are kept.
      if (view == 0 ? !plot.start() : plot.handle_key('N') != 1) break;
      // Read after the step, so that caption and file name belong to the view now on the console.
      const int channel = plot.status().channel;
      ReportPicture picture;
      picture.caption = kind.title;
      std::string suffix;
      // Channel A of the RMS plot becomes "pictures/trend-rms-A.png". The frequency plot has a
      // single view and stays "pictures/trend-frequency.png".
      if (kind.choice != plots::PlotChoice::Frequency) {
        suffix = std::string(1, static_cast<char>(channel));
        picture.caption += suffix;
        suffix = "-" + suffix;
      }
      picture.file = "pictures/trend-" + std::string(kind.stem) + suffix + ".png";
      const std::vector<std::uint32_t> frame = platform::render_frame(console.display());
      fs::create_directories(directory / "pictures", error);
      if (Status written = write_png_output(directory / picture.file, frame, platform::kScreenWidth,
                                            platform::kScreenHeight);
          !written) {
        cache.close();
        fs::remove_all(cache_directory, error);
        return make_error(written.error());
      }
      pictures.push_back(std::move(picture));
    }
    cache.close();
  }
  fs::remove_all(cache_directory, error);
  return pictures;
}

}  // namespace

// Gives the file-local function a name that other files can link to; screen_picture_sources hands
// it out.
Result<std::vector<ReportPicture>> trend_plot_pictures(const ExportLocation& location,
                                                       const fs::path& directory) {
  return trend_pictures(location, directory);
}

}  // namespace qvr::exports
