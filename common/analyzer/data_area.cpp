/*
 * Decodes the fixed head of a data area image into value types, and writes sensor entries back in
 * the same big-endian layout. DataArea::parse checks only that the head is complete; the accessors
 * then turn an index into an offset and copy the fields out on demand. A bad index gives a neutral
 * value instead of an error.
 */
#include "common/analyzer/data_area.h"

#include "common/analyzer/encodings.h"

namespace qvr::analyzer {

SensorEntry SensorEntry::read(ByteView bytes, std::size_t offset) {
  SensorEntry e;
  e.full_scale_high = bytes.be16s(offset);
  e.full_scale_low = bytes.be16s(offset + 2);
  e.units = bytes.text(offset + 4, 6);
  // Holds units at six characters even if text gives back fewer.
  e.units.resize(6, ' ');
  e.word10 = bytes.be16(offset + 10);
  return e;
}

bool SensorEntry::write(std::span<std::uint8_t> out, std::size_t offset) const {
  // Comparing offset first keeps the unsigned subtraction from wrapping.
  if (offset > out.size() || out.size() - offset < kSensorEntrySize) return false;
  put_be16(out, offset, static_cast<std::uint16_t>(full_scale_high));
  put_be16(out, offset + 2, static_cast<std::uint16_t>(full_scale_low));
  put_text(out, offset + 4, 6, units);
  put_be16(out, offset + 10, word10);
  return true;
}

double sensor_value(std::uint16_t raw, const SensorEntry& entry) {
  double high = entry.full_scale_high;
  double low = entry.full_scale_low;
  // With high 1000 and low -1000, raw 2048 gives about 0.24.
  return (raw & 0x0FFF) * (high - low) / 4095.0 + low;
}

SetupBlock SetupBlock::read(ByteView bytes, std::size_t offset) {
  SetupBlock block;
  for (std::size_t i = 0; i < kSetupBlockSize; ++i) block.bytes_[i] = bytes.u8(offset + i);
  return block;
}

int SetupBlock::channel_word(std::size_t base, int channel) const {
  if (channel < 0 || channel >= kChannelCount) return 0;
  // Words are two bytes apart: the low limit of channel 3 is at 32 + 6 = 38.
  return view().be16s(base + 2 * static_cast<std::size_t>(channel));
}

int SetupBlock::high_limit_counts(int channel) const {
  return channel_word(kHighLimitsOffset, channel);
}
int SetupBlock::low_limit_counts(int channel) const {
  return channel_word(kLowLimitsOffset, channel);
}
int SetupBlock::sensitivity_counts(int channel) const {
  return channel_word(kSensitivitiesOffset, channel);
}

Result<DataArea> DataArea::parse(ByteView bytes) {
  // The last head field ends at byte 1138, so an image that passes holds them all.
  if (bytes.size() < kFirstRecordOffset) {
    return make_error("The analyzer data is " + std::to_string(bytes.size()) +
                      " bytes long, shorter than its 1280-byte head.");
  }
  return DataArea(bytes);
}

SensorEntry DataArea::sensor(int index) const {
  // Six blanks keep the units rule, which a default entry would break.
  if (index < 0 || index >= kSensorCount) return SensorEntry{0, 0, std::string(6, ' '), 0};
  return SensorEntry::read(bytes_, sensor_offset(index));
}

SetupBlock DataArea::setup(int index) const {
  if (index < 0 || index >= kSetupCount) return SetupBlock{};
  return SetupBlock::read(bytes_, setup_offset(index));
}

}  // namespace qvr::analyzer
