// Test locations for the event display, built from analyzer simulator scenarios: the
// scenario's memory image goes through the conversion, and the two location files are kept in
// memory or written below a temporary program directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "main/database/conversion.h"
#include "main/database/location_paths.h"
#include "main/database/scenario_test_support.h"

namespace qvr::display::testing {

using database::testing::shipped_scenario;

// The converted location of a scenario given as JSON text; fails the test on a bad scenario.
inline database::ConvertedLocation location_from_scenario(const std::string& json) {
  const std::vector<std::uint8_t> file = database::testing::scenario_transfer_file(json);
  if (file.empty()) return {};
  database::ConversionOutcome out = database::convert_transfer_image(file, {});
  EXPECT_TRUE(out.ok()) << out.message;
  return out.location;
}

// A program directory below the system's temporary directory, removed with the object.
class TemporaryProgramDirectory {
 public:
  TemporaryProgramDirectory() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("qvr_display_" + std::string(test ? test->name() : "test") + "_" +
             std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TemporaryProgramDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Writes the location's INDX and GRAF files under site ID site_id.
inline void write_location(const database::LocationPaths& paths, const std::string& site_id,
                           const database::ConvertedLocation& location) {
  ASSERT_TRUE(paths.ensure_database_directory().ok());
  write_bytes(paths.index_file(site_id), location.index.encode());
  write_bytes(paths.graph_file(site_id), location.graph);
}

}  // namespace qvr::display::testing
