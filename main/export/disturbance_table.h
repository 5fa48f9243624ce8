// The disturbance list as rows of texts, shared by qvrtool's table, the CSV files and the
// report: one row per disturbance, the columns named by disturbance_columns().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "main/export/disturbance.h"

namespace qvr::exports {

// event, end event, channel, start, duration s, ended by, kind, extreme, units, nominal,
// nominal from, magnitude %, ITIC, F47.
const std::vector<std::string>& disturbance_columns();
std::vector<std::string> disturbance_fields(const Disturbance& d);

// "1994-06-14T07:12:44.36": a program day number and hundredths since midnight.
std::string iso_date_time(std::int32_t program_day, std::int32_t hundredths);

// A value with at most `decimals` decimals, trailing zeros dropped ("221.5", "0.5", "12").
std::string short_number(double value, int decimals = 3);

// A value with exactly `decimals` decimals ("65.0").
std::string fixed_number(double value, int decimals);

// One RFC 4180 line (CR LF at the end): fields with a comma, quote, CR or LF are quoted,
// quotes doubled.
std::string csv_line(const std::vector<std::string>& fields);

// The CSV file of a list: the header row and one row per disturbance.
std::string disturbances_csv(const std::vector<Disturbance>& disturbances);

// The list as an aligned text table for a terminal, header first, one line per disturbance.
std::string disturbances_text_table(const std::vector<Disturbance>& disturbances);

}  // namespace qvr::exports

namespace qvr::exports {

// Which nominal each channel's magnitudes are measured against, one line for each channel and
// nominal met: "A: 230 V, the standard value nearest the middle of the limits 207-253 V",
// "D: 400 A, given with --nominal".
std::vector<std::string> nominal_notes(const std::vector<Disturbance>& disturbances);

}  // namespace qvr::exports
