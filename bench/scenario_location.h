// A location "0001" built from a simulator scenario: the scenario's data area behind a
// transfer header, converted, and its index and graph files written.
#pragma once

#include <string>

#include "bench/bench_support.h"
#include "common/analyzer/transfer_file.h"
#include "main/database/conversion.h"
#include "main/database/location_paths.h"
#include "tools/qvrsim/image_builder.h"
#include "tools/qvrsim/scenario.h"

namespace qvr::bench {

struct ScenarioLocation {
  bool ok = false;
  std::string error;  // what went wrong before the files were written; empty when they were not
  database::ConversionOutcome conversion;
};

inline ScenarioLocation write_scenario_location(const std::string& json,
                                                const database::LocationPaths& paths) {
  ScenarioLocation result;
  auto scenario = qvrsim::parse_scenario(json);
  if (!scenario.ok()) {
    result.error = scenario.error();
    return result;
  }
  auto area = qvrsim::build_data_area(*scenario);
  if (!area.ok()) {
    result.error = area.error();
    return result;
  }
  const auto header = analyzer::build_transfer_header({"E300", "E300", "06/14/94", "09:30:00"});
  result.conversion = database::convert_transfer_image(joined_bytes(header, area->bytes), {});
  if (!result.conversion.ok()) {
    result.error = result.conversion.message;
    return result;
  }
  if (!paths.ensure_database_directory().ok()) return result;
  write_bytes(paths.index_file("0001"), result.conversion.location.index.encode());
  write_bytes(paths.graph_file("0001"), result.conversion.location.graph);
  result.ok = true;
  return result;
}

}  // namespace qvr::bench
