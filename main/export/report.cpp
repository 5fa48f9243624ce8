/*
 * Gathers what the report page shows and writes the report through a build directory. write_report
 * begins that directory, collects the content, lets the picture sources draw into it, renders the
 * tables and the page, and then has the directory put in the target's place. Until that last step
 * the target is not changed, so an early failure only has to discard the build.
 */
#include "main/export/report.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/analyzer/transfer_file.h"
#include "main/export/csv_table.h"
#include "main/export/disturbance_table.h"
#include "main/export/event_table.h"
#include "main/export/event_time.h"
#include "main/export/output_files.h"
#include "main/export/report_directory.h"

namespace qvr::exports {

namespace fs = std::filesystem;

ReportContent report_content(const ExportLocation& location, const NominalOptions& nominal) {
  ReportContent c;
  c.name = location.name();
  c.site_id = location.site_id;
  c.transferred = trimmed(location.entry.date) + " " + trimmed(location.entry.time);
  // A graph file that does not parse leaves versions empty; the report is still made.
  if (const auto transfer = analyzer::TransferFile::parse(ByteView(location.graph)); transfer) {
    c.versions = transfer->header.first_version + " / " + transfer->header.second_version;
  }
  std::map<std::string, int> counts;
  // One event can have several records, so record_counts counts records by type while this set
  // counts distinct event numbers.
  std::set<int> events;
  std::optional<std::pair<std::int32_t, std::int32_t>> first, last;
  const int count = location.index.record_count();
  for (int n = display::kFirstEventRecord; n <= count; ++n) {
    const auto r = location.index.record(n);
    // An index record that cannot be read is skipped and enters neither the counts nor the period.
    if (!r) continue;
    ++counts[event_type_name(*r)];
    events.insert(r->event_number);
    // Pairs compare by date first and by time only on equal dates, so the period is right even
    // when the records are not in time order.
    const std::pair<std::int32_t, std::int32_t> moment{r->date, r->time};
    if (!first || moment < *first) first = moment;
    if (!last || moment > *last) last = moment;
    if (c.site_text.empty()) c.site_text = trimmed(r->site_text);
  }
  c.record_counts.assign(counts.begin(), counts.end());
  c.event_count = static_cast<int>(events.size());
  if (first) {
    c.first_moment = iso_moment(first->first, first->second);
    c.last_moment = iso_moment(last->first, last->second);
  }
  // The notes and the statistics are both computed from this list, so it has to be filled before
  // them.
  c.disturbances = location_disturbances(location, nominal);
  c.nominal_notes = nominal_notes(c.disturbances.disturbances);
  c.statistics = sag_statistics(c.disturbances.disturbances);
  return c;
}

Result<ReportSummary> write_report(const ExportLocation& location, const fs::path& target,
                                   const ReportOptions& options) {
  const auto built = begin_report_directory(target);
  if (!built.ok()) return make_error(built.error());
  ReportContent content = report_content(location, options.nominal);
  // For failures while the build directory is still this function's to remove: it discards the
  // directory, then returns the error.
  auto fail = [&](const std::string& message) -> Result<ReportSummary> {
    abandon_report_directory(*built);
    return make_error(message);
  };
  for (const auto& [source, list] : {std::pair{&options.pictures.waveforms, &content.waveforms},
                                     std::pair{&options.pictures.trends, &content.trends}}) {
    // An empty source is allowed and leaves its list empty, which is how a report is built without
    // drawing screens.
    if (!*source) continue;
    auto pictures = (*source)(location, *built);
    if (!pictures.ok()) return fail(pictures.error());
    *list = std::move(*pictures);
  }
  // The page is rendered here, after the loop above, because it shows the picture lists that loop
  // filled.
  const std::vector<std::pair<const char*, std::string>> files = {
      {"disturbances.csv", disturbance_table(content.disturbances.disturbances).csv()},
      {"events.csv", event_table(location).csv()},
      {kReportMarkFile, report_page(content)},
  };
  for (const auto& [name, text] : files) {
    if (Status written = write_output(*built / name, text); !written) return fail(written.error());
  }
  if (Status finished = finish_report_directory(*built, target); !finished) {
    // No call to fail here: finish_report_directory removes the build directory itself when it
    // fails.
    return make_error(finished.error());
  }
  ReportSummary summary;
  summary.disturbances = content.disturbances.disturbances.size();
  for (const auto* list : {&content.waveforms, &content.trends}) {
    for (const ReportPicture& picture : *list) {
      if (picture.drawn()) {
        ++summary.pictures;
      } else {
        summary.undrawn_events.push_back(picture.event_number);
        // Only the first reason met is kept, to stand for all the undrawn events.
        if (summary.undrawn_reason.empty()) summary.undrawn_reason = picture.details;
      }
    }
  }
  return summary;
}

}  // namespace qvr::exports
