/*
 * Turns scenario JSON into the data that readers of transfers and locations work on. The steps
 * build on each other: the scenario is parsed, its data area is built and put behind a header, the
 * converter reads that file image, and write_location() stores the result. A failed step is
 * reported to the running test.
 */
#include "testkit/scenarios/scenario_locations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/analyzer/transfer_file.h"
#include "testkit/files.h"
#include "tools/qvrsim/image_builder.h"
#include "tools/qvrsim/scenario.h"

namespace qvr::testkit {

std::string shipped_scenario(const std::string& name) {
  std::ifstream in(std::string(QVR_SOURCE_DIR) + "/tools/qvrsim/scenarios/" + name);
  EXPECT_TRUE(in.is_open()) << "no scenario " << name;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::uint8_t> scenario_transfer_file(const std::string& json) {
  Result<qvrsim::Scenario> scenario = qvrsim::parse_scenario(json);
  EXPECT_TRUE(scenario.ok()) << (scenario.ok() ? "" : scenario.error());
  // EXPECT does not leave the function, so this return keeps a failed result from being
  // dereferenced.
  if (!scenario.ok()) return {};
  Result<qvrsim::DataAreaImage> area = qvrsim::build_data_area(*scenario);
  EXPECT_TRUE(area.ok()) << (area.ok() ? "" : area.error());
  if (!area.ok()) return {};
  const auto header = analyzer::build_transfer_header(
      {scenario->first_version, scenario->second_version, "03/01/96", "08:00:00"});
  // The header must come first, with the data area directly behind it.
  std::vector<std::uint8_t> file(header.begin(), header.end());
  file.insert(file.end(), area->bytes.begin(), area->bytes.end());
  return file;
}

database::ConvertedLocation location_from_scenario(const std::string& json) {
  const std::vector<std::uint8_t> file = scenario_transfer_file(json);
  // An empty file means the failure is already reported; converting it would only add a second
  // one.
  if (file.empty()) return {};
  database::ConversionOutcome out = database::convert_transfer_image(file, {});
  EXPECT_TRUE(out.ok()) << out.message;
  return out.location;
}

void write_location(const database::LocationPaths& paths, const std::string& site_id,
                    const database::ConvertedLocation& location) {
  // ASSERT returns from this function only: no file is written without the directory, but the
  // calling test runs on.
  ASSERT_TRUE(paths.ensure_database_directory().ok());
  write_file(paths.index_file(site_id), location.index.encode());
  write_file(paths.graph_file(site_id), location.graph);
}

}  // namespace qvr::testkit
