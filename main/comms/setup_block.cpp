/*
 * Translates between the raw bytes of the setups block and the SetupsData that the editors change,
 * and between raw integers and the values shown. interpret_setups and recompile_setups walk the
 * same offsets in the same order, so a change to the layout must be made in both. Range codes
 * index one table that gives the divisor and picture for each range.
 */
#include "main/comms/setup_block.h"

#include <algorithm>
#include <cmath>

#include "common/print_picture.h"

namespace qvr::comms {

namespace {

// Indexed by range code, so the order must match the codes. The number is how many raw units make
// one shown unit: raw 5000 is 5.00 on I5 but 500 on VH.
constexpr std::array<SetupRange, kRangeCount> kRanges{{
    {"I5", " I5   ", 1000, "#0.00"},
    {"I30", " I30  ", 100, "##0.0"},
    {"I300", "I300  ", 10, "####0"},
    {"I3K", " I3K  ", 1, "####0"},
    {"VH", " VH   ", 10, "####0"},
    {"VL", " VL   ", 100, "##0.0"},
    {"OFF", " OFF  ", 100, "##0.0"},
}};

// The first 128 bytes are not interpreted. The sensor entries run from 132 up to 228, room for
// eight of 12 bytes, and the 16 main setups end at 228 + 16 * 64 = 1252, inside the 1280-byte
// block.
constexpr std::size_t kSensorStatusOffset = 128;
constexpr std::size_t kSensorEntriesOffset = 132;
constexpr std::size_t kSensorEntryBytes = 12;
constexpr std::size_t kMainSetupsOffset = 228;
constexpr std::size_t kMainSetupBytes = 64;

// Offsets inside a main setup.
constexpr std::size_t kFrequencyOffset = 4;
// The first of the four words of each value, by SetupValue.
constexpr std::array<std::size_t, kSetupValueCount> kValueOffsets{24, 32, 40, 8, 16};

std::size_t sensor_offset(int index) {
  return kSensorEntriesOffset + static_cast<std::size_t>(index) * kSensorEntryBytes;
}
std::size_t main_offset(int index) {
  return kMainSetupsOffset + static_cast<std::size_t>(index) * kMainSetupBytes;
}

// Clamps before narrowing: 40000 is stored as 32767 instead of wrapping to -25536. Negative values
// keep their two's complement form, so -1 becomes 0xFFFF.
std::uint16_t signed_word(int value) {
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(value, -32768, 32767)));
}
// For words read back unsigned: 70000 is stored as 65535, and negative values become 0.
std::uint16_t unsigned_word(int value) {
  return static_cast<std::uint16_t>(std::clamp(value, 0, 65535));
}

}  // namespace

// An unknown code gets the OFF entry, so the reference returned is valid for every argument.
const SetupRange& setup_range(int range_code) {
  if (range_code < 0 || range_code >= kRangeCount) range_code = kRangeOff;
  return kRanges[static_cast<std::size_t>(range_code)];
}

// The low three bits hold the code and the others are ignored: 0x84 gives 4. Of the eight possible
// values only 7 has no table entry, and it is taken as off.
int range_code_of(std::uint8_t channel_byte) {
  int code = channel_byte & 0x07;
  return code < kRangeCount ? code : kRangeOff;
}

// Builds the whole byte from the code alone: I5 gives 0xA0, VH 0x84 and VL 0x95. Off gets none of
// the flag bits.
std::uint8_t channel_byte_for(int range_code) {
  if (range_code < 0 || range_code >= kRangeCount) range_code = kRangeOff;
  unsigned byte = static_cast<unsigned>(range_code);
  if (range_code != kRangeOff) byte |= 0x80;
  if (range_code <= kRangeI3K) byte |= 0x20;
  if (range_code == kRangeVL) byte |= 0x10;
  return static_cast<std::uint8_t>(byte);
}

// These limits are in raw units and hold for every range; limited_value turns them into shown
// units.
RawLimits raw_limits(SetupValue value) {
  switch (value) {
    case SetupValue::HighLimit:
      return {10, 7240};
    case SetupValue::LowLimit:
      return {0, 7240};
    case SetupValue::Sensitivity:
      return {10, 7240};
    case SetupValue::Impulse:
      return {240, 61200};
    case SetupValue::Wave:
      return {20, 7240};
  }
  return {0, 0};
}

double shown_value(int raw, int range_code) {
  return static_cast<double>(raw) / setup_range(range_code).divisor;
}

int raw_value(double shown, int range_code) {
  // Rounds because decimal fractions are inexact in binary: 0.29 * 100 comes out just under 29,
  // and truncation would store 28.
  return static_cast<int>(std::lround(shown * setup_range(range_code).divisor));
}

double limited_value(SetupValue value, int range_code, double shown) {
  const RawLimits limits = raw_limits(value);
  const double divisor = setup_range(range_code).divisor;
  // The divisor is a double, so the limits keep their fractions: a high limit on I5 may run from
  // 0.01 to 7.24.
  return std::clamp(shown, limits.minimum / divisor, limits.maximum / divisor);
}

std::string value_text(int range_code, double shown) {
  return format_digits(setup_range(range_code).picture, shown);
}

double limited_frequency(double hertz) { return std::clamp(hertz, 0.1, 9.9); }

std::string frequency_text(double hertz) { return format_digits("0.0", hertz); }

// Channels count from 1 and sit from the lowest bit up, so channel 3 is 0x0004. The channel must
// be 1 to 16: 0 would shift by a negative count, and higher ones fall outside the 16-bit word.
void SetupsData::set_sensor_on(int channel, bool on) {
  const auto bit = static_cast<std::uint16_t>(1U << (channel - 1));
  sensor_status = static_cast<std::uint16_t>(on ? (sensor_status | bit) : (sensor_status & ~bit));
}

std::optional<SetupsData> interpret_setups(ByteView block) {
  // This one check covers all the reads below, since the last setup ends before the block does.
  if (!block.has(0, kSetupsBlockBytes)) return std::nullopt;
  SetupsData data;
  data.sensor_status = block.be16(kSensorStatusOffset);
  for (int i = 0; i < kSensorChannelCount; ++i) {
    const std::size_t at = sensor_offset(i);
    SensorEntry& entry = data.sensors[static_cast<std::size_t>(i)];
    entry.span = block.be16s(at);
    entry.zero = block.be16s(at + 2);
    entry.units = block.text(at + 4, kSensorUnitsWidth);
    entry.sensitivity_tenths = block.be16s(at + 10);
  }
  for (int s = 0; s < kMainSetupCount; ++s) {
    const std::size_t at = main_offset(s);
    MainSetup& setup = data.main_setups[static_cast<std::size_t>(s)];
    setup.frequency_tenths = block.be16(at + kFrequencyOffset);
    for (std::size_t c = 0; c < kMainChannelCount; ++c) {
      ChannelSetup& channel = setup.channels[c];
      channel.channel_byte = block.u8(at + c);
      for (std::size_t v = 0; v < kSetupValueCount; ++v) {
        // Each value has four consecutive words, one per channel. For setup 2 (at 292), value
        // offset 24 and the third channel, the word is at 292 + 24 + 4 = 320.
        const std::size_t word = at + kValueOffsets[v] + 2 * c;
        // Impulse may reach 61200, which a signed read would turn into -4336.
        channel.raw[v] = static_cast<SetupValue>(v) == SetupValue::Impulse ? block.be16(word)
                                                                           : block.be16s(word);
      }
    }
  }
  return data;
}

std::vector<std::uint8_t> recompile_setups(const SetupsData& data, ByteView block) {
  // Starts from a copy of the old block so that bytes outside the known fields survive. A longer
  // block is cut, and a shorter one is filled with zeros by the resize.
  std::vector<std::uint8_t> out(block.data(),
                                block.data() + std::min(block.size(), kSetupsBlockBytes));
  out.resize(kSetupsBlockBytes, 0);
  put_be16(out, kSensorStatusOffset, data.sensor_status);
  for (int i = 0; i < kSensorChannelCount; ++i) {
    const std::size_t at = sensor_offset(i);
    const SensorEntry& entry = data.sensors[static_cast<std::size_t>(i)];
    put_be16(out, at, signed_word(entry.span));
    put_be16(out, at + 2, signed_word(entry.zero));
    put_text(out, at + 4, kSensorUnitsWidth, entry.units);
    put_be16(out, at + 10, signed_word(entry.sensitivity_tenths));
  }
  for (int s = 0; s < kMainSetupCount; ++s) {
    const std::size_t at = main_offset(s);
    const MainSetup& setup = data.main_setups[static_cast<std::size_t>(s)];
    put_be16(out, at + kFrequencyOffset, unsigned_word(setup.frequency_tenths));
    for (std::size_t c = 0; c < kMainChannelCount; ++c) {
      const ChannelSetup& channel = setup.channels[c];
      out[at + c] = channel.channel_byte;
      for (std::size_t v = 0; v < kSetupValueCount; ++v) {
        const std::size_t word = at + kValueOffsets[v] + 2 * c;
        const int raw = channel.raw[v];
        // Must use the same signedness as interpret_setups; clamping Impulse as a signed word
        // would cap it at 32767.
        put_be16(out, word,
                 static_cast<SetupValue>(v) == SetupValue::Impulse ? unsigned_word(raw)
                                                                   : signed_word(raw));
      }
    }
  }
  return out;
}

}  // namespace qvr::comms
