#include "main/export/disturbance_table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace qvr::exports {

namespace {

constexpr std::int32_t kHundredthsPerSecond = 100;

std::string two_digits(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02u", value % 100);
  return text;
}

}  // namespace

std::string fixed_number(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

const std::vector<std::string>& disturbance_columns() {
  static const std::vector<std::string> columns = {
      "event",   "end event", "channel", "start",        "duration s",  "ended by", "kind",
      "extreme", "units",     "nominal", "nominal from", "magnitude %", "ITIC",     "F47"};
  return columns;
}

std::string iso_date_time(std::int32_t program_day, std::int32_t hundredths) {
  using namespace std::chrono;
  const sys_days day = sys_days(year(1980) / January / 1) + days(program_day - 1);
  const year_month_day ymd(day);
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  const auto h = static_cast<unsigned>(hundredths);
  const unsigned seconds = h / kHundredthsPerSecond;
  return std::string(date) + "T" + two_digits(seconds / 3600) + ":" +
         two_digits(seconds / 60 % 60) + ":" + two_digits(seconds % 60) + "." +
         two_digits(h % kHundredthsPerSecond);
}

std::string short_number(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s == "-0" ? "0" : s;
}

std::vector<std::string> disturbance_fields(const Disturbance& d) {
  const bool nominal = d.nominal.source != NominalSource::none;
  return {std::to_string(d.event_number),
          std::to_string(d.end_event_number),
          std::string(1, d.channel),
          iso_date_time(d.start_day, d.start_time),
          fixed_number(d.duration_seconds(), 2),
          std::string(end_reason_name(d.end)),
          std::string(disturbance_kind_name(d.kind)),
          short_number(d.extreme),
          d.units,
          nominal ? short_number(d.nominal.value) : "",
          std::string(nominal_source_name(d.nominal.source)),
          d.magnitude_percent ? fixed_number(*d.magnitude_percent, 1) : "",
          std::string(curve_verdict_name(d.itic)),
          std::string(curve_verdict_name(d.f47))};
}

std::string csv_line(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line += ',';
    const std::string& f = fields[i];
    if (f.find_first_of(",\"\r\n") == std::string::npos) {
      line += f;
      continue;
    }
    line += '"';
    for (char c : f) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line + "\r\n";
}

std::string disturbances_csv(const std::vector<Disturbance>& disturbances) {
  std::string text = csv_line(disturbance_columns());
  for (const Disturbance& d : disturbances) text += csv_line(disturbance_fields(d));
  return text;
}

std::string disturbances_text_table(const std::vector<Disturbance>& disturbances) {
  std::vector<std::vector<std::string>> rows{disturbance_columns()};
  for (const Disturbance& d : disturbances) rows.push_back(disturbance_fields(d));
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace qvr::exports

namespace qvr::exports {

std::vector<std::string> nominal_notes(const std::vector<Disturbance>& disturbances) {
  std::vector<std::string> notes;
  for (char channel = 'A'; channel <= 'D'; ++channel) {
    for (const Disturbance& d : disturbances) {
      if (d.channel != channel) continue;
      const std::string unit = d.voltage ? "V" : "A";
      const std::string limits =
          short_number(d.low_limit) + "-" + short_number(d.high_limit) + " " + unit;
      std::string note = std::string(1, channel) + ": ";
      switch (d.nominal.source) {
        case NominalSource::given:
          note += short_number(d.nominal.value) + " " + unit + ", given with --nominal";
          break;
        case NominalSource::standard:
          note += short_number(d.nominal.value) + " " + unit +
                  ", the standard value nearest the middle of the limits " + limits;
          break;
        case NominalSource::middle:
          note +=
              short_number(d.nominal.value) + " " + unit + ", the middle of the limits " + limits;
          break;
        case NominalSource::none:
          note += "none: the limits are 0; give --nominal for magnitudes";
          break;
      }
      if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
    }
  }
  return notes;
}

}  // namespace qvr::exports
