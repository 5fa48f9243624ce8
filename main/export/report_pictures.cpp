// The pictures of the report: every waveform event as the event display shows it, with the
// THD of each of its channels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

#include "main/export/analysis_tables.h"
#include "main/export/disturbance_table.h"
#include "main/export/event_time.h"
#include "main/export/output_files.h"
#include "main/export/report.h"
#include "main/export/report_directory.h"
#include "main/export/screen_render.h"
#include "platform/display_adapter.h"

namespace qvr::exports {

namespace fs = std::filesystem;

namespace {

std::string picture_name(const char* stem, int number) {
  char name[48];
  std::snprintf(name, sizeof name, "%s/%s-%05d.png", kPictureDirectory, stem, number);
  return name;
}

// The frequency to analyse a waveform event at: the last frequency the location recorded
// before it (the "to" value of its frequency event), else the default frequency.
int analysis_frequency(const std::optional<float>& last_hz, int default_tenths) {
  if (!last_hz || !(*last_hz > 0)) return default_tenths;
  return std::clamp(static_cast<int>(std::lround(*last_hz * 10)), display::kLowestFrequencyTenths,
                    display::kHighestFrequencyTenths);
}

Result<std::vector<ReportPicture>> waveform_pictures(const ExportLocation& location,
                                                     const fs::path& directory) {
  std::vector<ReportPicture> pictures;
  std::set<int> done;
  std::optional<float> last_hz;
  std::error_code error;
  bool made_directory = false;
  for (const display::FoundRecord& found : shown_records(location)) {
    const database::IndexRecord& r = found.record;
    if (r.type == database::kTypeFrequency && r.value2 > 0) last_hz = r.value2;
    if (r.type != database::kTypeWaveform || !done.insert(r.event_number).second) continue;
    ReportPicture picture;
    picture.event_number = r.event_number;
    picture.caption = "Event " + std::to_string(r.event_number) + ", " + iso_moment(r.date, r.time);
    // The display draws samples outside the graph file as zero words; the report leaves such
    // an event's picture out and says why rather than show a flat line as measured.
    const auto channels = waveform_channels(location, r.event_number);
    if (!channels.ok()) {
      picture.details = channels.error();
      pictures.push_back(std::move(picture));
      continue;
    }
    const auto frame = render_screen(location, {r.event_number, RenderedScreen::Waveform, {}});
    if (!frame.ok()) return make_error(frame.error());
    picture.file = picture_name("event", r.event_number);
    const int tenths = analysis_frequency(last_hz, location.default_frequency_tenths);
    std::string values;
    for (const ChannelSamples& channel : *channels) {
      const ChannelAnalysis analysed = analyse_channel(channel, tenths);
      values += std::string(values.empty() ? "" : ", ") + channel.letter() + " " +
                fixed_number(analysed.analysis.total_distortion(), 1) + " %";
    }
    picture.details = "THD at " + fixed_number(tenths / 10.0, 1) + " Hz: " + values;
    if (!made_directory) {
      fs::create_directories(directory / kPictureDirectory, error);
      made_directory = true;
    }
    if (Status written = write_png_output(directory / picture.file, *frame, platform::kScreenWidth,
                                          platform::kScreenHeight);
        !written) {
      return make_error(written.error());
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

}  // namespace

PictureSources screen_picture_sources() { return {waveform_pictures, trend_plot_pictures}; }

}  // namespace qvr::exports
