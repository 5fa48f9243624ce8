// Test support: analyzer data areas built by the simulator from scenario text, split into the
// records the writer takes.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ascii/ascii_writer.h"
#include "common/analyzer/encodings.h"
#include "common/analyzer/transfer_file.h"
#include "common/byte_order.h"
#include "tools/qvrsim/disk_image.h"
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
  std::vector<std::uint8_t> file(head.size() + area.size());
  std::copy(head.begin(), head.end(), file.begin());
  std::copy(area.begin(), area.end(), file.begin() + static_cast<std::ptrdiff_t>(head.size()));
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

// Ten events of every kind the writer knows, numbered 1 to 10, event count 10.
inline constexpr const char* kTenEvents = R"({"site": "TEN EVENTS",
  "sensors": [{"sensor": 1, "high": 250, "low": -50, "units": "DEG F"}],
  "setups": [{"setup": 1, "ranges": {"A": 4, "B": 4, "C": 4},
              "limits": {"A": {"high": 132, "low": 108, "sensitivity": 3}}}],
  "events": [
    {"number": 1, "date": "06/14/94", "time": "06:00:00", "kind": "power", "state": "on"},
    {"number": 2, "time": "06:00:01.50", "kind": "monitor", "state": "on"},
    {"number": 3, "time": "06:00:02", "kind": "rms", "initial": true, "setup": 1,
     "channels": {"A": {"rms": 120.0}, "B": {"rms": 121.0}, "C": {"rms": 119.5}},
     "sensor_updates": [{"sensor": 1, "high": 150, "low": 50, "units": "RPM"}]},
    {"number": 4, "time": "06:00:03", "kind": "frequency", "from": "initial", "to_hz": 60.0},
    {"number": 5, "time": "06:00:04", "kind": "sensor", "sensor": 1, "before": "initial", "after": 72.5},
    {"number": 6, "time": "07:12:44.31", "kind": "waveform", "setup": 1, "cycles": 2,
     "channels": {"A": {"transition": "NORMAL_TO_LO", "amplitude": 160},
                  "B": {"amplitude": 160, "phase_deg": -120,
                        "impulses": [{"at_ms": 10, "peak": 300, "duration_us": 80}]}}},
    {"number": 7, "time": "07:12:45", "kind": "rms", "setup": 1,
     "channels": {"A": {"transition": "NORMAL_TO_LO", "rms": 100.1}}},
    {"number": 8, "time": "07:12:46", "kind": "rms", "setup": 1,
     "channels": {"A": {"transition": "LO_TO_NORMAL", "rms": 119.8}}},
    {"number": 9, "time": "08:00:00", "kind": "monitor", "state": "off"},
    {"number": 10, "time": "08:00:01", "kind": "power", "state": "off"}]})";

// What the converter writes for the records of image: all of them, or (only non-empty) the
// records of those event numbers, the others passing their sensor updates on.
inline std::string expected_ascii(const qvrsim::DataAreaImage& image,
                                  const std::vector<unsigned>& only = {}) {
  AsciiWriter writer(SensorTable::from_data_area(image.bytes));
  std::string out;
  for (std::size_t i = 0; i < image.record_addresses.size(); ++i) {
    const auto record = record_bytes(image, i);
    const unsigned number = ByteView(record).be16(0);
    if (only.empty() || std::find(only.begin(), only.end(), number) != only.end()) {
      writer.write_event(record, out);
    } else {
      writer.skip_event(record);
    }
  }
  return out;
}

// The flat image of a whole data diskette holding area.
inline std::vector<std::uint8_t> flat_disk(const std::vector<std::uint8_t>& area,
                                           const qvrsim::ScenarioDisk& disk = {}) {
  auto flat = qvrsim::build_flat_image(area, area.size(), disk);
  EXPECT_TRUE(flat.ok()) << flat.error();
  return flat.ok() ? *flat : std::vector<std::uint8_t>{};
}

// The same disk dumped as an ImageDisk file in the 9- or 18-sector layout.
inline std::vector<std::uint8_t> imd_disk(const std::vector<std::uint8_t>& flat,
                                          int sectors_per_track) {
  auto imd = qvrsim::build_imd_image(flat, sectors_per_track, "01/02/98", "10:11:12", "test disk");
  EXPECT_TRUE(imd.ok()) << imd.error();
  return imd.ok() ? *imd : std::vector<std::uint8_t>{};
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace qvr::ascii::test
