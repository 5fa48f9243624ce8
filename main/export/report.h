// The location report: one directory a browser opens from disk with no network.
//
// DIR/index.html holds the location's facts (name, site, analyzer, period, event counts), the
// ITIC / SEMI F47 chart of its disturbances as inline SVG, the sag statistics (magnitude x
// duration table, SARFI counts), the disturbance table (sortable by a click on a header, or
// by #sort=KEY[-desc] in the address), every waveform event as the picture the event display
// shows with the THD of each channel, and the trend plots. DIR/disturbances.csv and
// DIR/events.csv hold the tables; DIR/pictures/ the PNG pictures. Nothing is fetched from
// anywhere else: the styles and the script are in the page.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "main/export/disturbance.h"
#include "main/export/export_location.h"
#include "main/export/sag_statistics.h"

namespace qvr::exports {

// A picture of the report: its file below DIR and what the page says about it.
struct ReportPicture {
  std::string file;     // "pictures/event-00005.png"
  std::string caption;  // "Event 5, 1996-03-01T07:00:00.00"
  std::string details;  // "THD: A 2.9 %, B 0.4 %"
  int event_number = 0;
  // Without a file: the event has no picture, and details says why (its samples lie outside
  // the graph file, which a picture would show as a made-up flat line).
  bool drawn() const { return !file.empty(); }
};

// The pictures are made by a source of their own, so that the page can be built and tested
// without drawing any screen. Each writes its pictures below the directory it is given.
struct PictureSources {
  std::function<Result<std::vector<ReportPicture>>(const ExportLocation&,
                                                   const std::filesystem::path& directory)>
      waveforms;
  std::function<Result<std::vector<ReportPicture>>(const ExportLocation&,
                                                   const std::filesystem::path& directory)>
      trends;
};

// The sources that draw the event display and the trend plots headless.
PictureSources screen_picture_sources();
// The trend plots: the RMS/Impulse Plot of every recorded channel, the Frequency Plot and the
// Sensor Plot of every sensor, as the Summaries menu opens them.
Result<std::vector<ReportPicture>> trend_plot_pictures(const ExportLocation& location,
                                                       const std::filesystem::path& directory);

struct ReportOptions {
  NominalOptions nominal;
  PictureSources pictures = screen_picture_sources();
};

// What went into a report.
struct ReportSummary {
  std::size_t disturbances = 0;
  std::size_t pictures = 0;
  // The waveform events left without a picture, and why (one line for all of them).
  std::vector<int> undrawn_events;
  std::string undrawn_reason;
};

// Everything the page shows.
struct ReportContent {
  std::string name, site_id, site_text, versions, transferred;
  std::string first_moment, last_moment;                   // ISO 8601, empty without events
  std::vector<std::pair<std::string, int>> record_counts;  // type name, index records
  int event_count = 0;                                     // distinct event numbers
  DisturbanceList disturbances;
  std::vector<std::string> nominal_notes;
  SagStatistics statistics;
  std::vector<ReportPicture> waveforms, trends;
};

ReportContent report_content(const ExportLocation& location, const NominalOptions& nominal);

// The page itself.
std::string report_page(const ReportContent& content);

// Writes the report of location into target (replacing a previous report there).
Result<ReportSummary> write_report(const ExportLocation& location,
                                   const std::filesystem::path& target,
                                   const ReportOptions& options);

}  // namespace qvr::exports
