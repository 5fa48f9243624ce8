// The remote's setups data block as the setups editors use it: 16 main setups (per channel
// A to D a range and five thresholds, plus one frequency deviation) and 8 sensor channel
// entries with their on/off status word.
//
// The block is the 1280 bytes of the remote's 10 XMODEM blocks, big-endian throughout:
//      0  128  the first XMODEM block (its block count at 4..7), not interpreted
//    128    2  sensor status: bit n-1 set = sensor channel n on
//    130    2  not interpreted
//    132 8x12  sensor entries: +0 span (signed), +2 zero (signed), +4 units (6 characters),
//              +10 sensitivity in tenths of a percent
//    228 16x64 main setups: +0 one channel byte each for A..D (bits 0-2 range code, bit 4 VL,
//              bit 5 an ampere range, bit 7 unless OFF), +4 frequency deviation in tenths of a
//              hertz, +8 impulse A..D (unsigned), +16 wave A..D, +24 high limit A..D,
//              +32 low limit A..D, +40 sensitivity A..D (all signed); the rest not interpreted
//   1252   28  not interpreted
//
// Interpreting splits the block into those fields; recompiling writes them back at the same
// places, so every byte that is not interpreted goes back to the remote as it came.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_order.h"

namespace qvr::comms {

inline constexpr std::size_t kSetupsBlockBytes = 1280;
inline constexpr int kSetupsXmodemBlocks = 10;
inline constexpr int kMainSetupCount = 16;
inline constexpr int kSensorChannelCount = 8;
inline constexpr int kMainChannelCount = 4;
inline constexpr std::size_t kSensorUnitsWidth = 6;

// Range codes of a main channel.
inline constexpr int kRangeI5 = 0;
inline constexpr int kRangeI3K = 3;
inline constexpr int kRangeVH = 4;
inline constexpr int kRangeVL = 5;
inline constexpr int kRangeOff = 6;
inline constexpr int kRangeCount = 7;

struct SetupRange {
  std::string_view name;         // "I5" .. "OFF"
  std::string_view column_text;  // the name in its 6 columns of the setups window
  int divisor;                   // raw value / divisor = the value shown
  std::string_view picture;      // the shown value's digits picture (format_digits)
};

// The range of a code 0 to 6; any other code is shown and edited as OFF.
const SetupRange& setup_range(int range_code);
// The range code of a channel byte (bits 0-2; code 7, which names no range, reads as OFF).
int range_code_of(std::uint8_t channel_byte);
// The channel byte a saved range gets: the code, bit 7 unless OFF, bit 5 for I5 to I3K,
// bit 4 for VL.
std::uint8_t channel_byte_for(int range_code);

// The five values of a main channel, in the order of the setups window's rows.
enum class SetupValue { HighLimit, LowLimit, Sensitivity, Impulse, Wave };
inline constexpr int kSetupValueCount = 5;

struct RawLimits {
  int minimum;
  int maximum;
};
// The raw values each threshold may take, whatever the range.
RawLimits raw_limits(SetupValue value);

// The shown value of a raw value on a range, and back (rounded, halves away from zero).
double shown_value(int raw, int range_code);
int raw_value(double shown, int range_code);
// A shown value pulled into raw minimum / divisor .. raw maximum / divisor of the range.
double limited_value(SetupValue value, int range_code, double shown);
// The shown value in its range's picture, right-aligned in 5 columns.
std::string value_text(int range_code, double shown);

// Frequency deviation: shown in hertz with "0.0", kept between 0.1 and 9.9 Hz.
double limited_frequency(double hertz);
std::string frequency_text(double hertz);

struct ChannelSetup {
  std::uint8_t channel_byte = 0;
  // Raw values by SetupValue; impulse 0 to 65535, the others signed 16-bit.
  std::array<int, kSetupValueCount> raw{};

  int range_code() const { return range_code_of(channel_byte); }
  int raw_of(SetupValue value) const { return raw[static_cast<std::size_t>(value)]; }
  double shown(SetupValue value) const { return shown_value(raw_of(value), range_code()); }
};

struct MainSetup {
  std::array<ChannelSetup, kMainChannelCount> channels{};
  int frequency_tenths = 0;  // frequency deviation in tenths of a hertz
};

struct SensorEntry {
  int span = 0;                // signed 16-bit
  int zero = 0;                // signed 16-bit
  std::string units;           // 6 characters as received
  int sensitivity_tenths = 0;  // tenths of a percent, signed 16-bit
};

struct SetupsData {
  std::uint16_t sensor_status = 0;  // bit n-1: sensor channel n on
  std::array<SensorEntry, kSensorChannelCount> sensors{};
  std::array<MainSetup, kMainSetupCount> main_setups{};

  bool sensor_on(int channel) const { return (sensor_status >> (channel - 1) & 1U) != 0; }
  void set_sensor_on(int channel, bool on);
  MainSetup& main_setup(int number) { return main_setups[static_cast<std::size_t>(number - 1)]; }
  const MainSetup& main_setup(int number) const {
    return main_setups[static_cast<std::size_t>(number - 1)];
  }
  SensorEntry& sensor(int channel) { return sensors[static_cast<std::size_t>(channel - 1)]; }
  const SensorEntry& sensor(int channel) const {
    return sensors[static_cast<std::size_t>(channel - 1)];
  }
};

// Splits a block into its fields; nothing when fewer than 1280 bytes are there (bytes past
// 1280 are not looked at).
std::optional<SetupsData> interpret_setups(ByteView block);

// Writes the fields back into a copy of the block they came from (at least 1280 bytes; the
// copy is cut to 1280). Values outside their 16-bit fields are pulled to the nearest end.
std::vector<std::uint8_t> recompile_setups(const SetupsData& data, ByteView block);

}  // namespace qvr::comms
