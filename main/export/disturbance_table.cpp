/*
 * Formats judged disturbances for output: one table row each, and notes that say where the nominal
 * values came from. Two number helpers supply the figures, one keeping a fixed count of decimals
 * and the other dropping trailing zeros. Nothing is judged again here; a missing nominal or
 * magnitude becomes an empty cell.
 */
#include "main/export/disturbance_table.h"

#include <algorithm>
#include <cstdio>

#include "main/export/event_time.h"

namespace qvr::exports {

std::string fixed_number(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string short_number(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  // The check protects whole numbers: with no decimals 120 must not shrink to 12. With two
  // decimals 230.50 becomes 230.5 and 230.00 becomes 230.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // -0.001 at two decimals prints as -0.00 and is stripped to -0.
  return s == "-0" ? "0" : s;
}

Table disturbance_table(const std::vector<Disturbance>& disturbances) {
  Table table({"event", "end event", "channel", "start", "duration s", "ended by", "kind",
               "extreme", "units", "nominal", "nominal from", "magnitude %", "ITIC", "F47"});
  for (const Disturbance& d : disturbances) {
    const bool nominal = d.nominal.source != NominalSource::none;
    // The order must follow the header above: add_row() pads or cuts a row of the wrong length
    // without complaint.
    table.add_row({std::to_string(d.event_number), std::to_string(d.end_event_number),
                   std::string(1, d.channel), iso_moment(d.start_day, d.start_time),
                   fixed_number(d.duration_seconds(), 2), std::string(end_reason_name(d.end)),
                   std::string(disturbance_kind_name(d.kind)), short_number(d.extreme), d.units,
                   nominal ? short_number(d.nominal.value) : "",
                   std::string(nominal_source_name(d.nominal.source)),
                   d.magnitude_percent ? fixed_number(*d.magnitude_percent, 1) : "",
                   std::string(curve_verdict_name(d.itic)),
                   std::string(curve_verdict_name(d.f47))});
  }
  return table;
}

}  // namespace qvr::exports

namespace qvr::exports {

std::vector<std::string> nominal_notes(const std::vector<Disturbance>& disturbances) {
  // The note of each channel and nominal, then the channels that share a note joined.
  std::vector<std::pair<std::string, std::string>> notes;  // text, channels
  // Going channel by channel keeps the letters of a shared note in order and lets the check below
  // look at the last letter alone.
  for (char channel = 'A'; channel <= 'D'; ++channel) {
    for (const Disturbance& d : disturbances) {
      if (d.channel != channel) continue;
      const std::string unit = d.voltage ? "V" : "A";
      const std::string value = short_number(d.nominal.value) + " " + unit;
      // Used in the standard and middle notes, so a channel whose limits changed gets one note for
      // each pair of limits.
      const std::string limits =
          short_number(d.low_limit) + "-" + short_number(d.high_limit) + " " + unit;
      std::string note;
      switch (d.nominal.source) {
        case NominalSource::given:
          note = value + ", given with --nominal";
          break;
        case NominalSource::standard:
          note = value + ", the standard value nearest the middle of the limits " + limits;
          break;
        case NominalSource::middle:
          note = value + ", the middle of the limits " + limits;
          break;
        case NominalSource::none:
          note = "none: the limits are 0; give --nominal for magnitudes";
          break;
      }
      auto found =
          std::find_if(notes.begin(), notes.end(), [&](const auto& n) { return n.first == note; });
      if (found == notes.end()) {
        notes.emplace_back(note, std::string(1, channel));
      } else if (found->second.back() != channel) {
        found->second += std::string(", ") + channel;
      }
    }
  }
  std::vector<std::string> lines;
  // Two disturbances on A and one on B, all with a given 230 V, yield the single line "A, B: 230
  // V, given with --nominal".
  for (const auto& [note, channels] : notes) lines.push_back(channels + ": " + note);
  return lines;
}

}  // namespace qvr::exports
