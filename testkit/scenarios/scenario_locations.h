// Transfer files and locations built by the analyzer simulator from its scenarios, for the
// tests of every module that reads them (database, display, plots, tools): the scenario's
// memory image behind a transfer header, through the conversion, written below a program
// directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "main/database/conversion.h"
#include "main/database/location_paths.h"

namespace qvr::testkit {

// A shipped scenario file of the simulator (tools/qvrsim/scenarios/name), as JSON text.
std::string shipped_scenario(const std::string& name);

// The transfer file of a scenario given as JSON text: its memory image behind a transfer
// header dated 03/01/96 08:00:00. Fails the test and gives no bytes on a bad scenario.
std::vector<std::uint8_t> scenario_transfer_file(const std::string& json);

// The converted location of a scenario given as JSON text; fails the test on a bad scenario.
database::ConvertedLocation location_from_scenario(const std::string& json);

// Writes the location's INDX and GRAF files under site ID site_id.
void write_location(const database::LocationPaths& paths, const std::string& site_id,
                    const database::ConvertedLocation& location);

}  // namespace qvr::testkit
