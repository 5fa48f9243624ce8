// RMS disturbances: the time a channel spent beyond its HIGH or LOW limit, found by pairing
// the out-of-limits RMS index record that starts it with the record that ends it.
//
// Per channel A-D, in index order:
// - NORMAL_TO_HI / NORMAL_TO_LO start a disturbance (high or low). One that starts while
//   another is open ends the open one (end: "restart");
// - HI_TO_NORMAL / LO_TO_NORMAL end the open one ("normal"); the extreme block of a return of
//   the same direction holds the extreme value reached (MAX / MIN);
// - HI_TO_LO ends an open high disturbance ("sag") and starts a low one at the same record;
//   LO_TO_HI the other way ("swell");
// - INITIAL_RMS (a setup activated) ends it ("new setup");
// - a power or monitoring record (on or off) ends every open disturbance ("power off",
//   "monitoring off");
// - what is still open after the last record ends at the last record of the location ("end of
//   data"); its duration is then only a lower bound.
// A return without an open disturbance (it began before the data) is counted, not listed.
// The extreme value is the lowest (low) or highest (high) of the values reached: the RMS value
// of every RMS record of the channel from the start to the end, and the extreme block of a
// matching return. The duration runs from the start record's date and time to the end
// record's, in hundredths of a second (0 when the end record is not later).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/database/index_file.h"
#include "main/export/curves.h"
#include "main/export/export_location.h"
#include "main/export/nominal.h"

namespace qvr::exports {

enum class EndReason {
  normal,
  sag,
  swell,
  restart,
  new_setup,
  power_off,
  monitoring_off,
  end_of_data
};
std::string_view end_reason_name(EndReason reason);

enum class DisturbanceKind { sag, swell, interruption, high_current, low_current };
std::string_view disturbance_kind_name(DisturbanceKind kind);

// Interruptions: sags whose magnitude is below this per cent of the nominal.
inline constexpr double kInterruptionPercent = 10;

struct Disturbance {
  int event_number = 0;      // the starting record's
  int end_event_number = 0;  // the ending record's (the last record's at the end of the data)
  char channel = 'A';
  bool voltage = true;          // channel units "Volts"; otherwise current
  bool high = false;            // beyond the HIGH limit (swell, high current)
  std::int32_t start_day = 0;   // program day number
  std::int32_t start_time = 0;  // hundredths since midnight
  std::int64_t duration_hundredths = 0;
  EndReason end = EndReason::end_of_data;
  double extreme = 0;                    // in the channel's units
  std::string units;                     // "Volts", "Amps"
  double high_limit = 0, low_limit = 0;  // in force at the start
  Nominal nominal;
  std::optional<double> magnitude_percent;  // extreme / nominal; none without a nominal
  DisturbanceKind kind = DisturbanceKind::sag;
  CurveVerdict itic = CurveVerdict::not_covered;
  CurveVerdict f47 = CurveVerdict::not_covered;

  double duration_seconds() const { return static_cast<double>(duration_hundredths) / 100.0; }
  // The duration the curves and bins judge: at least one hundredth, the resolution of the
  // records' times.
  double judged_seconds() const;
  bool is_sag() const { return voltage && !high; }
};

struct DisturbanceList {
  std::vector<Disturbance> disturbances;  // in the order of their starting records
  int unmatched_returns = 0;              // returns to normal without a start in the data
};

// The extreme value stored at a record's data offset (the extreme block in the graph file);
// nullopt when it cannot be read.
using ExtremeReader = std::function<std::optional<double>(std::int32_t data_offset)>;

// Pairs the records (index order) into disturbances, with nominal, magnitude, kind and curve
// verdicts.
DisturbanceList find_disturbances(const std::vector<database::IndexRecord>& records,
                                  const ExtremeReader& extreme_at, const NominalOptions& options);

// The extreme block reader of an event graph file image.
ExtremeReader graph_extreme_reader(ByteView graph);

// The disturbances of every index record of a location.
DisturbanceList location_disturbances(const ExportLocation& location,
                                      const NominalOptions& options);

}  // namespace qvr::exports
