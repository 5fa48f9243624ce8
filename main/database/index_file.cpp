/*
 * Converts an index between IndexFile in memory and a flat image of 145-byte records. Encoding
 * writes the header first, with a count worked out from the vector, then the records in order;
 * decoding checks length and count before it slices out a record. Field offsets are repeated in
 * each encode and its decode, so a layout change has to touch both.
 */
#include "main/database/index_file.h"

#include <cmath>

namespace qvr::database {

namespace {

// The 65 opening bytes fill 0 to 64, so the mark follows directly; the count takes 66 to 69 and
// the tag 70 and 71. The flag at 144 is the last byte of the record.
constexpr std::size_t kHeaderMarkOffset = 65;
constexpr std::size_t kHeaderCountOffset = 66;
constexpr std::size_t kHeaderTagOffset = 70;
constexpr std::size_t kChannelMaskOffset = 140;
constexpr std::size_t kSensorMaskOffset = 142;
constexpr std::size_t kFrequencyFlagOffset = 144;
constexpr std::uint16_t kFormatTagValue = 0xB200;

// Keeps the low 16 bits, so -1 is stored as 0xFFFF and a signed read gives -1 again. Larger values
// lose their upper bits without an error.
std::uint16_t word(int value) { return static_cast<std::uint16_t>(value); }
std::uint32_t longword(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// The result has exactly `width` characters, matching the blank-filled defaults of IndexRecord, so
// that comparing records does not depend on the length text() returns.
std::string field_text(ByteView record, std::size_t offset, std::size_t width) {
  std::string t = record.text(offset, width);
  t.resize(width, ' ');
  return t;
}

}  // namespace

std::array<std::uint8_t, kIndexRecordSize> IndexHeader::encode() const {
  // Zeroed first, because bytes 72 to 139 belong to no field and must go out as zero.
  std::array<std::uint8_t, kIndexRecordSize> out{};
  std::span<std::uint8_t> bytes(out);
  std::copy(opening.begin(), opening.end(), out.begin());
  // The mark and the tag are constants without a member behind them; decode does not read them.
  out[kHeaderMarkOffset] = 0x18;
  put_le_f32(bytes, kHeaderCountOffset, record_count);
  put_le16(bytes, kHeaderTagOffset, kFormatTagValue);
  put_le16(bytes, kChannelMaskOffset, word(channel_mask));
  put_le16(bytes, kSensorMaskOffset, word(sensor_mask));
  out[kFrequencyFlagOffset] = static_cast<std::uint8_t>(frequency_flag);
  return out;
}

// Takes the count as it stands, even if it is not a number; decode_index_file judges it.
IndexHeader IndexHeader::decode(ByteView record) {
  IndexHeader header;
  for (std::size_t i = 0; i < header.opening.size(); ++i) header.opening[i] = record.u8(i);
  header.record_count = record.le_f32(kHeaderCountOffset);
  header.channel_mask = record.le16s(kChannelMaskOffset);
  header.sensor_mask = record.le16s(kSensorMaskOffset);
  header.frequency_flag = static_cast<char>(record.u8(kFrequencyFlagOffset));
  return header;
}

std::array<std::uint8_t, kIndexRecordSize> IndexRecord::encode() const {
  std::array<std::uint8_t, kIndexRecordSize> out{};
  std::span<std::uint8_t> b(out);
  put_le32(b, 0, longword(date));
  put_le32(b, 4, longword(time));
  put_le16(b, 8, word(event_number));
  put_le32(b, 10, longword(data_offset));
  put_le16(b, 14, word(last_sample_index));
  put_le16(b, 16, word(type));
  put_le16(b, 18, word(channel));
  put_le_f32(b, 20, value1);
  put_le_f32(b, 24, value2);
  // 28 to 31 stay zero.
  put_le_f32(b, 32, duration_count);
  put_le_f32(b, 36, previous_rms);
  put_le_f32(b, 40, rms_maximum);
  put_le_f32(b, 44, rms_minimum);
  put_le_f32(b, 48, impulse_peak_positive);
  put_le_f32(b, 52, impulse_peak_negative);
  put_le_f32(b, 56, rms_value);
  put_le16(b, 60, word(impulse_phase));
  put_le16(b, 62, word(raw_word28));
  put_le16(b, 64, word(setup_number));
  put_text(b, 66, 7, channel_units);
  put_le_f32(b, 73, waveform_scale);
  put_le32(b, 77, longword(setup_offset));
  put_le_f32(b, 81, high_limit);
  put_le_f32(b, 85, low_limit);
  put_le_f32(b, 89, sensitivity);
  put_text(b, 93, 10, units_text);
  // 103 + 42 = 145, so this text ends on the record's last byte and cannot grow without a new
  // record size.
  put_text(b, 103, 42, site_text);
  return out;
}

IndexRecord IndexRecord::decode(ByteView r) {
  IndexRecord rec;
  rec.date = r.le32s(0);
  rec.time = r.le32s(4);
  rec.event_number = r.le16s(8);
  rec.data_offset = r.le32s(10);
  rec.last_sample_index = r.le16s(14);
  rec.type = r.le16s(16);
  rec.channel = r.le16s(18);
  rec.value1 = r.le_f32(20);
  rec.value2 = r.le_f32(24);
  rec.duration_count = r.le_f32(32);
  rec.previous_rms = r.le_f32(36);
  rec.rms_maximum = r.le_f32(40);
  rec.rms_minimum = r.le_f32(44);
  rec.impulse_peak_positive = r.le_f32(48);
  rec.impulse_peak_negative = r.le_f32(52);
  rec.rms_value = r.le_f32(56);
  rec.impulse_phase = r.le16s(60);
  rec.raw_word28 = r.le16s(62);
  rec.setup_number = r.le16s(64);
  rec.channel_units = field_text(r, 66, 7);
  rec.waveform_scale = r.le_f32(73);
  rec.setup_offset = r.le32s(77);
  rec.high_limit = r.le_f32(81);
  rec.low_limit = r.le_f32(85);
  rec.sensitivity = r.le_f32(89);
  rec.units_text = field_text(r, 93, 10);
  rec.site_text = field_text(r, 103, 42);
  return rec;
}

std::vector<std::uint8_t> IndexFile::encode() const {
  std::vector<std::uint8_t> out;
  out.reserve((records.size() + 1) * kIndexRecordSize);
  // Works on a copy because the method is const and the header's own count may be out of date: two
  // records give 3, whatever the header holds.
  IndexHeader counted = header;
  counted.record_count = static_cast<float>(records.size() + 1);
  const auto head = counted.encode();
  out.insert(out.end(), head.begin(), head.end());
  for (const auto& record : records) {
    const auto bytes = record.encode();
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

Result<IndexFile> decode_index_file(ByteView file) {
  if (!file.has(0, kIndexRecordSize)) {
    return make_error("it is shorter than its header record");
  }
  IndexFile index;
  index.header = IndexHeader::decode(file.sub(0, kIndexRecordSize));
  const float count = index.header.record_count;
  // The division drops an incomplete record at the end: 300 bytes count as 2 records.
  const std::size_t records_in_file = file.size() / kIndexRecordSize;
  // Passing these tests makes the cast below well defined and keeps record_count - 1 from
  // wrapping. With 435 bytes, counts 1, 2 and 3 pass, while 0, 2.5 and 4 fail. A count below the
  // file's length is accepted and the rest is not read.
  if (!std::isfinite(count) || count < 1.0f || count != std::floor(count) ||
      count > static_cast<float>(records_in_file)) {
    return make_error("its record count does not match its length");
  }
  const auto record_count = static_cast<std::size_t>(count);
  index.records.reserve(record_count - 1);
  // Record 0 is the header, so the first event starts at byte 145; a count of 1 leaves the vector
  // empty.
  for (std::size_t n = 1; n < record_count; ++n) {
    index.records.push_back(IndexRecord::decode(file.sub(n * kIndexRecordSize, kIndexRecordSize)));
  }
  return index;
}

}  // namespace qvr::database
