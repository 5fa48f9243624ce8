/*
 * Turns a location's index records into text, one table row per readable record. The record type
 * decides which cells are filled: a row starts as empty strings, and the frequency, sensor and
 * waveform or RMS branches write into the columns that apply to them. event_type_name supplies the
 * type cell, iso_moment the time, and shown_on_display tells apart the rows the event display
 * would show.
 */
#include "main/export/event_table.h"

#include <array>

#include "main/export/event_time.h"

namespace qvr::exports {

namespace {

using database::IndexRecord;

// The place in this table is the record type less kTypeRmsBase, so the order is tied to the type
// numbers in the index file; moving a name would mislabel records.
constexpr std::array<const char*, 12> kTransitionNames{
    "none", "NORMAL_TO_HI", "NORMAL_TO_LO", "HI_TO_NORMAL", "LO_TO_NORMAL", "DEC",
    "INC",  "PSEUDOPRIME",  "INITIAL_RMS",  "PSEUDO",       "HI_TO_LO",     "LO_TO_HI"};

// Monitoring on and off carry 256 in value 2; system power 0.
constexpr float kMonitoringMark = 256;
// The 7200 grid points per second times 256 ticks each. A duration count of 30720 is 1/60 s.
constexpr double kTicksPerSecond = 1843200.0;

// A "from" or "to" value; -1 means none (an initial event).
std::string optional_value(float value) { return value == -1.0f ? "" : number_text(value); }

}  // namespace

std::string event_type_name(const IndexRecord& record) {
  switch (record.type) {
    case database::kTypeFrequency:
      return "frequency";
    case database::kTypeSensor:
      return "sensor";
    case database::kTypeWaveform:
      return "waveform";
    case database::kTypePowerOn:
      return record.value2 == kMonitoringMark ? "monitoring on" : "power on";
    case database::kTypePowerOff:
      return record.value2 == kMonitoringMark ? "monitoring off" : "power off";
    default:
      break;
  }
  // Types below the base give a negative place and types beyond LO_TO_HI a place of 12 or more;
  // both fall through to the bare type number.
  const int transition = record.type - database::kTypeRmsBase;
  if (transition >= 0 && transition < static_cast<int>(kTransitionNames.size())) {
    return std::string("RMS ") + kTransitionNames[static_cast<std::size_t>(transition)];
  }
  return "type " + std::to_string(record.type);
}

Table event_table(const ExportLocation& location) {
  Table table({"event",
               "time",
               "type",
               "channel",
               "units",
               "from",
               "to",
               "rms_max",
               "rms_min",
               "rms_value",
               "previous_rms",
               "impulse_peak_pos",
               "impulse_peak_neg",
               "impulse_phase_deg",
               "high_limit",
               "low_limit",
               "sensitivity",
               "duration_s",
               "site",
               "display"});
  // Every record, those the event display steps over too: they hold the readings of the
  // other channels at a limit event and the periodic readings the trend plot draws.
  const int count = location.index.record_count();
  // Record numbers run up to and including the count, hence the <=.
  for (int n = display::kFirstEventRecord; n <= count; ++n) {
    const auto record = location.index.record(n);
    if (!record) continue;
    const IndexRecord& r = *record;
    // Sized from the header so that no row is short of a cell. The fixed indexes below must follow
    // the header's order: row[17], for example, is duration_s.
    std::vector<std::string> row(table.header().size());
    row[0] = std::to_string(r.event_number);
    row[1] = iso_moment(r.date, r.time);
    row[2] = event_type_name(r);
    const bool waveform = r.type == database::kTypeWaveform;
    // Any type from the base up is treated as RMS, even one that event_type_name has no name for.
    const bool rms = r.type >= database::kTypeRmsBase;
    if (waveform || rms || r.type == database::kTypeSensor) {
      row[3] = std::string(1, static_cast<char>(r.channel));
    }
    if (r.type == database::kTypeFrequency) {
      row[4] = "Hz";
      row[5] = optional_value(r.value1);
      row[6] = optional_value(r.value2);
    } else if (r.type == database::kTypeSensor) {
      row[4] = trimmed(r.units_text);
      row[5] = optional_value(r.value1);
      // Unlike the "from" value, this one is written even when it is -1.
      row[6] = number_text(r.value2);
    } else if (waveform || rms) {
      row[4] = trimmed(r.channel_units);
      row[7] = number_text(r.rms_maximum);
      row[8] = number_text(r.rms_minimum);
      row[9] = number_text(r.rms_value);
      row[10] = number_text(r.previous_rms);
      if (waveform) {
        row[11] = number_text(r.impulse_peak_positive);
        row[12] = number_text(r.impulse_peak_negative);
        row[13] = std::to_string(r.impulse_phase);
        row[17] = number_text(static_cast<double>(r.duration_count) / kTicksPerSecond);
      }
      row[14] = number_text(r.high_limit);
      row[15] = number_text(r.low_limit);
      row[16] = number_text(r.sensitivity);
    }
    row[18] = trimmed(r.site_text);
    row[19] = shown_on_display(r) ? "shown" : "hidden";
    table.add_row(std::move(row));
  }
  return table;
}

}  // namespace qvr::exports
