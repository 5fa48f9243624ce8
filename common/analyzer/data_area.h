// The analyzer's data area: sensor entries, setup blocks, end address and event count,
// followed by the chain of event records from offset 1280.
//
// DataArea is a non-owning view: it keeps a ByteView of the image and reads fields on demand,
// so the caller keeps the image alive while the view and its records are in use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/result.h"

namespace qvr::analyzer {

inline constexpr int kSensorCount = 8;
inline constexpr int kSetupCount = 16;
inline constexpr int kChannelCount = 4;  // A to D

inline constexpr std::size_t kSensorEntrySize = 12;
inline constexpr std::size_t kSensorEntriesOffset = 4;
inline constexpr std::size_t kSetupBlockSize = 64;
inline constexpr std::size_t kSetupBlocksOffset = 100;
inline constexpr std::size_t kEndAddressOffset = 1132;
inline constexpr std::size_t kEventCountOffset = 1136;

// Sensor entry: full-scale high and low values, six characters of units, one carried word.
struct SensorEntry {
  int full_scale_high = 0;   // signed 16-bit
  int full_scale_low = 0;    // signed 16-bit
  std::string units;         // exactly 6 characters as stored
  std::uint16_t word10 = 0;  // not interpreted; carried into the index record

  // Reads the 12 bytes at offset of bytes (zeros past its end).
  static SensorEntry read(ByteView bytes, std::size_t offset);
  // Writes the 12-byte entry at offset of out; false when it does not fit.
  bool write(std::span<std::uint8_t> out, std::size_t offset) const;
};

// Sensor value of a raw reading: (raw AND 0FFFh) x (high - low) / 4095 + low.
double sensor_value(std::uint16_t raw, const SensorEntry& entry);

// Setup block: 64 bytes kept as they are; the limits of channels A-D are read from them.
class SetupBlock {
 public:
  SetupBlock() = default;
  // Copies the 64 bytes at offset of bytes (zeros past its end).
  static SetupBlock read(ByteView bytes, std::size_t offset);

  const std::array<std::uint8_t, kSetupBlockSize>& bytes() const { return bytes_; }
  ByteView view() const { return ByteView(std::span<const std::uint8_t>(bytes_)); }
  // The big-endian word at offset 0 to 62 of the block.
  std::uint16_t word(std::size_t offset) const { return view().be16(offset); }

  // HIGH limit, LOW limit and sensitivity of channel 0 (A) to 3 (D), in counts of the
  // channel's range (signed 16-bit); multiply by the range's limit factor for units.
  int high_limit_counts(int channel) const;
  int low_limit_counts(int channel) const;
  int sensitivity_counts(int channel) const;

  static constexpr std::size_t kHighLimitsOffset = 24;
  static constexpr std::size_t kLowLimitsOffset = 32;
  static constexpr std::size_t kSensitivitiesOffset = 40;

 private:
  int channel_word(std::size_t base, int channel) const;
  std::array<std::uint8_t, kSetupBlockSize> bytes_{};
};

class DataArea {
 public:
  // A view of a data area image (the transfer file from byte 256 on, or the data cylinders of a
  // data disk). Fails only when the image is shorter than its 1280-byte head; the chain is
  // checked as it is walked (see ChainWalker).
  static Result<DataArea> parse(ByteView bytes);
  // The view would outlive a temporary image.
  static Result<DataArea> parse(std::vector<std::uint8_t>&&) = delete;

  ByteView bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

  std::uint16_t word0() const { return bytes_.be16(0); }
  std::uint16_t word2() const { return bytes_.be16(2); }
  // Sensor 0 (sensor 1) to 7 (sensor 8); index outside 0-7 gives an empty entry.
  SensorEntry sensor(int index) const;
  static constexpr std::size_t sensor_offset(int index) {
    return kSensorEntriesOffset + kSensorEntrySize * static_cast<std::size_t>(index);
  }
  // Setup 0 (setup 1) to 15 (setup 16); index outside 0-15 gives an all-zero block.
  SetupBlock setup(int index) const;
  static constexpr std::size_t setup_offset(int index) {
    return kSetupBlocksOffset + kSetupBlockSize * static_cast<std::size_t>(index);
  }
  // Analyzer address just past the last event record.
  std::uint32_t end_address() const { return bytes_.be32(kEndAddressOffset); }
  // The analyzer's event counter: the number of the most recent event.
  int event_count() const { return bytes_.be16(kEventCountOffset); }

 private:
  explicit DataArea(ByteView bytes) : bytes_(bytes) {}
  ByteView bytes_;
};

}  // namespace qvr::analyzer
