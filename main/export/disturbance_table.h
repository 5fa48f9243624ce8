// The disturbance list as a table, shared by qvrtool's listing, the CSV files and the report,
// and the notes that say which nominal the magnitudes are measured against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "main/export/csv_table.h"
#include "main/export/disturbance.h"

namespace qvr::exports {

// One row per disturbance: event, end event, channel, start, duration s, ended by, kind,
// extreme, units, nominal, nominal from, magnitude %, ITIC, F47. Its csv() is the CSV file of
// the list, its aligned() the table qvrtool prints.
Table disturbance_table(const std::vector<Disturbance>& disturbances);

// A value with at most `decimals` decimals, trailing zeros dropped ("221.5", "0.5", "12").
std::string short_number(double value, int decimals = 3);

// A value with exactly `decimals` decimals ("65.0").
std::string fixed_number(double value, int decimals);

}  // namespace qvr::exports

namespace qvr::exports {

// Which nominal the magnitudes are measured against, one line for each nominal met with the
// channels it was used for: "A, B, C: 230 V, the standard value nearest the middle of the
// limits 207-253 V", "D: 400 A, given with --nominal".
std::vector<std::string> nominal_notes(const std::vector<Disturbance>& disturbances);

}  // namespace qvr::exports
