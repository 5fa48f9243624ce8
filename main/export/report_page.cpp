// The HTML of the report page.
#include <string>

#include "main/export/disturbance_table.h"
#include "main/export/report.h"
#include "main/export/report_chart.h"
#include "main/export/report_directory.h"

namespace qvr::exports {

namespace {

// The class names and ids here pair with the markup written by the section functions below: "zero"
// and "outside" come from the table cells, "facts" from the location table, "damaged" from entries
// without a picture. Renaming one side alone drops the styling without any error. The aria-sort
// rules draw the arrows for the attribute that the sort script sets. In the raw string the
// backslashes of \25B2 and \25BC reach the browser as CSS escapes.
constexpr const char* kStyle = R"(
body { font-family: sans-serif; margin: 1.5em auto; max-width: 1280px; padding: 0 1em; color: #1d1d1d; }
.wide { overflow-x: auto; }
h1 { font-size: 1.5em; margin-bottom: 0.2em; }
h2 { font-size: 1.2em; margin-top: 1.6em; border-bottom: 1px solid #bbb; }
table { border-collapse: collapse; margin: 0.5em 0; font-size: 0.9em; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: right; white-space: nowrap; }
th { background: #eef1f5; }
td.text, th.text { text-align: left; }
table.facts th { text-align: left; }
#disturbance-table th { cursor: pointer; user-select: none; }
#disturbance-table th[aria-sort=ascending]::after { content: " \25B2"; }
#disturbance-table th[aria-sort=descending]::after { content: " \25BC"; }
td.zero { color: #bbb; }
td.outside { color: #b00000; font-weight: bold; }
svg text { font-size: 12px; fill: #333; }
svg .grid { stroke: #e2e2e2; stroke-width: 1; }
svg .grid.nominal { stroke: #aaa; stroke-dasharray: 4 3; }
svg .tick { stroke: #888; }
svg .frame { fill: none; stroke: #666; }
svg .itic { fill: none; stroke: #111; stroke-width: 2; }
svg .f47 { fill: none; stroke: #e07000; stroke-width: 2; stroke-dasharray: 7 4; }
svg .curve-label { font-weight: bold; }
svg .f47-label { fill: #e07000; }
svg .point { stroke: #fff; stroke-width: 1; }
.legend span { display: inline-block; margin-right: 1.2em; }
.legend i { display: inline-block; width: 0.8em; height: 0.8em; border-radius: 50%; margin-right: 0.3em; }
figure { display: inline-block; margin: 0.6em; vertical-align: top; }
figure img { border: 1px solid #999; width: 480px; image-rendering: pixelated; }
figcaption { font-size: 0.85em; max-width: 480px; }
.note { font-size: 0.85em; color: #555; }
.damaged { color: #a00; }
)";

// Sorting the disturbance table: a click on a header sorts by that column (again: the other
// way); the address may ask for a sort with #sort=KEY or #sort=KEY-desc. Numbers sort as
// numbers, empty cells first.
constexpr const char* kScript = R"(
(function () {
  var table = document.getElementById('disturbance-table');
  if (!table) return;
  var heads = table.tHead.rows[0].cells;
  function key(row, column) {
    var value = row.cells[column].textContent.trim();
    if (value === '') return -Infinity;
    return /^-?[0-9]+([.][0-9]+)?$/.test(value) ? parseFloat(value) : value;
  }
  function sortBy(column, descending) {
    var body = table.tBodies[0];
    var rows = Array.prototype.slice.call(body.rows);
    rows.sort(function (a, b) {
      var x = key(a, column), y = key(b, column);
      var order = x < y ? -1 : x > y ? 1 : 0;
      return descending ? -order : order;
    });
    rows.forEach(function (row) { body.appendChild(row); });
    for (var i = 0; i < heads.length; ++i) heads[i].removeAttribute('aria-sort');
    heads[column].setAttribute('aria-sort', descending ? 'descending' : 'ascending');
  }
  Array.prototype.forEach.call(heads, function (head, column) {
    head.addEventListener('click', function () {
      sortBy(column, head.getAttribute('aria-sort') === 'ascending');
    });
  });
  var asked = /^#sort=([a-z-]+?)(-desc)?$/.exec(window.location.hash);
  if (asked) {
    for (var i = 0; i < heads.length; ++i) {
      if (heads[i].getAttribute('data-key') === asked[1]) sortBy(i, !!asked[2]);
    }
  }
})();
)";

// Escapes the text itself, so callers pass it plain; text escaped beforehand would show its
// entities on the page. The class goes into the attribute unescaped and is therefore meant for
// fixed names only. Without a class the attribute is left out and the cell keeps the right
// alignment of the general table rule, which suits numbers.
std::string cell(const std::string& text, const std::string& css_class = "") {
  return "<td" + (css_class.empty() ? "" : " class=\"" + css_class + "\"") + ">" +
         html_escaped(text) + "</td>";
}

// The heading is aligned left by the table.facts rule, but the value needs the "text" class for
// that, so these rows belong in a table of class "facts".
std::string fact(const std::string& name, const std::string& value) {
  return "<tr><th>" + html_escaped(name) + "</th>" + cell(value, "text") + "</tr>\n";
}

std::string location_section(const ReportContent& c) {
  std::string out = "<section id=\"location\">\n<table class=\"facts\">\n";
  out += fact("Site ID", c.site_id);
  out += fact("Site text", c.site_text);
  out += fact("Analyzer versions", c.versions);
  out += fact("Transferred", c.transferred);
  // An empty first moment alone decides for "no events"; last_moment is read only when there is a
  // first one.
  out += fact("Period covered",
              c.first_moment.empty() ? "no events" : c.first_moment + " to " + c.last_moment);
  out += fact("Events", std::to_string(c.event_count));
  out +=
      "</table>\n<table id=\"event-counts\">\n<thead><tr><th class=\"text\">type</th>"
      "<th>index records</th></tr></thead>\n<tbody>\n";
  // The rows follow the iteration order of record_counts; nothing is sorted here.
  for (const auto& [type, count] : c.record_counts) {
    out += "<tr>" + cell(type, "text") + cell(std::to_string(count)) + "</tr>\n";
  }
  return out + "</tbody>\n</table>\n</section>\n";
}

// The chart is markup and goes in as it is, unlike the nominal notes, which are plain text and are
// escaped. The svg rules of kStyle reach it because it is part of the page instead of an image
// file.
std::string chart_section(const ReportContent& c) {
  std::string out = "<section id=\"chart\">\n<h2>Magnitude and duration: ITIC and SEMI F47</h2>\n";
  out += chart_svg(c.disturbances.disturbances);
  out += "<p class=\"legend\">";
  // The legend lists the four channels A to D whether or not the chart has a point for each.
  for (char channel = 'A'; channel <= 'D'; ++channel) {
    out += "<span><i style=\"background:" + channel_colour(channel) + "\"></i>channel " +
           std::string(1, channel) + "</span>";
  }
  out +=
      "<span>solid: ITIC (inside between the two lines)</span><span>dashed: SEMI F47 "
      "(ride-through required above it)</span></p>\n<p class=\"note\">Nominal: ";
  if (c.nominal_notes.empty()) out += "no disturbances.";
  // The separator goes before every note but the first, so the notes "a" and "b" give "a; b", and
  // a single note stands without one.
  for (std::size_t i = 0; i < c.nominal_notes.size(); ++i) {
    out += (i ? "; " : "") + html_escaped(c.nominal_notes[i]);
  }
  return out + "</p>\n</section>\n";
}

// Writes two tables from the counts already made by sag_statistics. The loops use the same row and
// column constants that size the count table, and the labels come from the same indices, so
// headings and counts stay in step when a bin is added there.
std::string statistics_section(const ReportContent& c) {
  const SagStatistics& s = c.statistics;
  std::string out =
      "<section id=\"statistics\">\n<h2>Sag statistics</h2>\n"
      "<table id=\"sag-table\">\n<thead><tr><th class=\"text\">residual</th>";
  for (int col = 0; col < kDurationColumns; ++col) {
    out += "<th>" + html_escaped(duration_column_label(col)) + "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (int row = 0; row < kResidualRows; ++row) {
    out += "<tr><th class=\"text\">" + html_escaped(residual_row_label(row)) + "</th>";
    for (int col = 0; col < kDurationColumns; ++col) {
      const int n = s.table[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
      // A zero count is still written but greyed by the "zero" class, so that the occupied bins
      // stand out.
      out += cell(std::to_string(n), n ? "" : "zero");
    }
    out += "</tr>\n";
  }
  out +=
      "</tbody>\n</table>\n<p class=\"note\">Sags of every voltage channel, each channel's "
      "counted on its own; a residual row holds its lower bound, a duration column its lower "
      "bound. Not in the table: " +
      std::to_string(s.shallow) + " sags with a residual of 90 % or more, " +
      std::to_string(s.without_nominal) + " without a nominal.</p>\n";
  out +=
      "<table id=\"sarfi\">\n<thead><tr><th class=\"text\">channel</th><th>SARFI-90</th>"
      "<th>SARFI-70</th><th>SARFI-50</th><th>SARFI-ITIC</th></tr></thead>\n<tbody>\n";
  // Appends to out through the reference capture, so it must be called while the table body is
  // open. The order of the four counts has to match the headings written just above.
  auto row = [&](const std::string& name, const SarfiCounts& n) {
    out += "<tr>" + cell(name, "text") + cell(std::to_string(n.sarfi90)) +
           cell(std::to_string(n.sarfi70)) + cell(std::to_string(n.sarfi50)) +
           cell(std::to_string(n.sarfi_itic)) + "</tr>\n";
  };
  // The position in the array is the channel: index 0 becomes "A" and index 3 becomes "D".
  for (std::size_t ch = 0; ch < s.sarfi.size(); ++ch) {
    row(std::string(1, static_cast<char>('A' + ch)), s.sarfi[ch]);
  }
  row("all", s.all);
  return out +
         "</tbody>\n</table>\n<p class=\"note\">SARFI-X counts the sags below X % of the "
         "nominal, SARFI-ITIC those below the lower ITIC boundary.</p>\n</section>\n";
}

// Shows the table built by disturbance_table with what the sort script needs: the id it looks up,
// a thead with one heading row, and a data-key on each heading. The script sorts by the text of
// the cells, so a change in how a field is written can change its order too.
std::string disturbance_section(const ReportContent& c) {
  const Table table = disturbance_table(c.disturbances.disturbances);
  // These keys are matched to the columns by position alone. A column added to or moved in
  // disturbance_table needs the same change here, since the heading loop reads one key per column
  // and would run past the array if there were more than 14.
  static const char* kKeys[] = {"event",        "end-event", "channel", "start", "duration",
                                "ended-by",     "kind",      "extreme", "units", "nominal",
                                "nominal-from", "magnitude", "itic",    "f47"};
  std::string out = "<section id=\"disturbances\">\n<h2>Disturbances</h2>\n";
  if (c.disturbances.unmatched_returns > 0) {
    out += "<p class=\"note\">" + std::to_string(c.disturbances.unmatched_returns) +
           " returns to normal began before the first record and are not listed.</p>\n";
  }
  out += "<div class=\"wide\"><table id=\"disturbance-table\">\n<thead><tr>";
  for (std::size_t i = 0; i < table.header().size(); ++i) {
    out += "<th data-key=\"" + std::string(kKeys[i]) + "\">" + html_escaped(table.header()[i]) +
           "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (const auto& fields : table.rows()) {
    out += "<tr>";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // The left-aligned columns, by position in kKeys: channel, start, ended-by, kind, units and
      // nominal-from. The rest stay right-aligned. Like the keys, these numbers must follow any
      // change in the column order.
      const bool text = i == 2 || i == 3 || i == 5 || i == 6 || i == 8 || i == 10;
      // The value "outside" is tested first, so it gets the red, bold style in whichever column it
      // stands.
      out += cell(fields[i], fields[i] == "outside" ? "outside" : text ? "text" : "");
    }
    out += "</tr>\n";
  }
  return out +
         "</tbody>\n</table>\n<p class=\"note\">Also in <a href=\"disturbances.csv\">"
         "disturbances.csv</a>; every event in <a href=\"events.csv\">events.csv</a>.</p>\n"
         "</section>\n";
}

// The id, title and "none" text are written unescaped, so they must be fixed strings that are
// valid HTML; captions, file names and details are escaped. The "none" note appears for an empty
// list only. A list whose entries all lack a file shows one "damaged" line for each instead.
std::string picture_section(const char* id, const char* title,
                            const std::vector<ReportPicture>& pictures, const char* none) {
  std::string out = "<section id=\"" + std::string(id) + "\">\n<h2>" + title + "</h2>\n";
  if (pictures.empty()) out += "<p class=\"note\">" + std::string(none) + "</p>\n";
  for (const ReportPicture& p : pictures) {
    if (p.file.empty()) {  // no picture: the details say why
      out += "<p class=\"damaged\">" + html_escaped(p.caption) +
             ": no picture: " + html_escaped(p.details) + "</p>\n";
      continue;
    }
    // The file name is relative to the page, so the picture directory has to stay beside it. The
    // 480px width in kStyle overrides the width attribute while the height attribute still
    // applies, which shows the picture 480 by 350.
    out += "<figure><img src=\"" + html_escaped(p.file) + "\" alt=\"" + html_escaped(p.caption) +
           "\" width=\"640\" height=\"350\"><figcaption>" + html_escaped(p.caption) +
           (p.details.empty() ? "" : "<br>" + html_escaped(p.details)) + "</figcaption></figure>\n";
  }
  return out + "</section>\n";
}

}  // namespace

// Builds the whole page as one string and writes no file. Style and script are embedded, so only
// the pictures and the linked CSV files are separate.
std::string report_page(const ReportContent& c) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += std::string(kReportMarkText) + "\n<title>" + html_escaped(c.name) + " - report</title>\n";
  // The std::string around kStyle is needed because a literal and a character pointer cannot be
  // joined with +.
  page += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  page += "<h1>" + html_escaped(c.name) + "</h1>\n";
  page += location_section(c);
  page += chart_section(c);
  page += statistics_section(c);
  page += disturbance_section(c);
  page += picture_section("waveforms", "Waveform events", c.waveforms,
                          "No waveform pictures in this report.");
  page += picture_section("trends", "Trend plots", c.trends, "No trend plots in this report.");
  // The script runs as soon as it is parsed and returns at once if the disturbance table is not
  // there yet, so it has to come after that section. Placed earlier, it would attach no click
  // handlers and ignore a #sort= request.
  page += "<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
  return page;
}

}  // namespace qvr::exports
