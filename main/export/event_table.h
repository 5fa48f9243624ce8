// The events of a location as a table: one row per shown index record (a waveform or RMS
// event has one per channel), with its moment, type, channel and the values of its type.
#pragma once

#include <string>

#include "main/database/index_file.h"
#include "main/export/csv_table.h"
#include "main/export/export_location.h"

namespace qvr::exports {

// "frequency", "sensor", "waveform", "power on", "monitoring off", "RMS NORMAL_TO_HI", ...
std::string event_type_name(const database::IndexRecord& record);

// Columns: event, time, type, channel, units, from, to, rms_max, rms_min, rms_value,
// previous_rms, impulse_peak_pos, impulse_peak_neg, impulse_phase_deg, high_limit, low_limit,
// sensitivity, duration_s, site. A field the type does not have is empty.
Table event_table(const ExportLocation& location);

}  // namespace qvr::exports
