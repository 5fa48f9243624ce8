// A program directory holding the location "Riverside" (site ID 0001) imported from the
// simulator's sags.json, for the tests of the disturbance commands and the report.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "main/database/file_store.h"
#include "testkit/scenarios/scenario_locations.h"
#include "testkit/temp_directory.h"
#include "tools/qvrtool/commands.h"

namespace qvr::qvrtool::testing {

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Rows of an RFC 4180 text: fields split at commas outside quotes, "" inside quotes is one
// quote, rows end with CR LF.
inline std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(field);
      field.clear();
      rows.push_back(row);
      row.clear();
      ++i;
    } else {
      field += c;
    }
  }
  return rows;
}

class ReportTestBed : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto transfer = testkit::scenario_transfer_file(testkit::shipped_scenario("sags.json"));
    ASSERT_FALSE(transfer.empty());
    ASSERT_TRUE(database::write_file_atomic(root_ / "received.bin", transfer));
    ASSERT_EQ(run_tool({"import", (root_ / "received.bin").string(), "Riverside"}), 0)
        << err_.str();
  }

  int run_tool(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return run(args, root_, out_, err_);
  }
  static std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    const std::string text = read_text(path);
    return {text.begin(), text.end()};
  }

  testkit::TempDirectory temp_{"report"};
  std::filesystem::path root_ = temp_.path();
  std::ostringstream out_, err_;
};

}  // namespace qvr::qvrtool::testing
