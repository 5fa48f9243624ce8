// Test support: analyzer data areas built by the simulator from scenario text, split into the
// records the writer takes.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/analyzer/encodings.h"
#include "common/analyzer/transfer_file.h"
#include "common/byte_order.h"
#include "tools/qvrsim/image_builder.h"
#include "tools/qvrsim/scenario.h"

namespace qvr::ascii::test {

inline qvrsim::DataAreaImage build_area(const std::string& json) {
  auto scenario = qvrsim::parse_scenario(json);
  EXPECT_TRUE(scenario.ok()) << scenario.error();
  if (!scenario.ok()) return {};
  auto image = qvrsim::build_data_area(*scenario);
  EXPECT_TRUE(image.ok()) << image.error();
  if (!image.ok()) return {};
  return std::move(*image);
}

// The bytes of record i (0-based): from its address to the next record or the end of the area.
inline std::vector<std::uint8_t> record_bytes(const qvrsim::DataAreaImage& image, std::size_t i) {
  const std::size_t from = image.record_addresses[i] - analyzer::kDataAreaBaseAddress;
  const std::size_t to = i + 1 < image.record_addresses.size()
                             ? image.record_addresses[i + 1] - analyzer::kDataAreaBaseAddress
                             : image.bytes.size();
  return {image.bytes.begin() + static_cast<std::ptrdiff_t>(from),
          image.bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

// A transfer file of the area with a fixed header.
inline std::vector<std::uint8_t> transfer_file(const std::vector<std::uint8_t>& area) {
  auto head = analyzer::build_transfer_header({"E300", "E300", "01/02/98", "10:11:12"});
  std::vector<std::uint8_t> file(head.begin(), head.end());
  file.insert(file.end(), area.begin(), area.end());
  return file;
}

// Lines joined with CR LF, as the file holds them.
inline std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\r\n";
    out += lines[i];
  }
  return out;
}

}  // namespace qvr::ascii::test
