// The sensor setup of a sensor event, decoded from the event's 12-byte sensor entry.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace qvr::output {

// The value of a sensor setup line starts this many columns after its label.
inline constexpr int kSensorValueOffset = 21;

struct SensorSetupLine {
  std::string label;  // "Channel .......... " and so on
  std::string value;
  bool operator==(const SensorSetupLine&) const = default;
};

// Decodes a sensor entry (little-endian): span at +0 and zero at +2 (signed), the 6-character
// units at +4 and the sensitivity in tenths of a percent at +10.
std::array<SensorSetupLine, 6> sensor_setup_lines(int sensor_number,
                                                  std::span<const std::uint8_t, 12> entry);

}  // namespace qvr::output
