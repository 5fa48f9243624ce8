// Transfer files built by the analyzer simulator from its scenarios, for tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/analyzer/transfer_file.h"
#include "tools/qvrsim/image_builder.h"
#include "tools/qvrsim/scenario.h"

namespace qvr::database::testing {

// A shipped scenario file of the simulator.
inline std::string shipped_scenario(const std::string& name) {
  std::ifstream in(std::string(QVR_SOURCE_DIR) + "/tools/qvrsim/scenarios/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The transfer file of a scenario given as JSON text: its memory image behind a transfer
// header. Fails the test and gives no bytes on a bad scenario.
inline std::vector<std::uint8_t> scenario_transfer_file(const std::string& json) {
  Result<qvrsim::Scenario> scenario = qvrsim::parse_scenario(json);
  EXPECT_TRUE(scenario.ok()) << (scenario.ok() ? "" : scenario.error());
  if (!scenario.ok()) return {};
  Result<qvrsim::DataAreaImage> area = qvrsim::build_data_area(*scenario);
  EXPECT_TRUE(area.ok()) << (area.ok() ? "" : area.error());
  if (!area.ok()) return {};
  const auto header = analyzer::build_transfer_header(
      {scenario->first_version, scenario->second_version, "03/01/96", "08:00:00"});
  std::vector<std::uint8_t> file(header.begin(), header.end());
  file.insert(file.end(), area->bytes.begin(), area->bytes.end());
  return file;
}

}  // namespace qvr::database::testing
