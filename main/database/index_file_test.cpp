/*
 * Checks the index format twice: one record against literal byte offsets, then a whole file
 * through encode and decode. The offsets matter because a round trip alone would still pass if
 * both directions shared the same mistake. Both tests build on the same sample record.
 */
#include "main/database/index_file.h"

#include <gtest/gtest.h>

namespace qvr::database {
namespace {

IndexRecord sample_record() {
  IndexRecord r;
  r.date = 5299;
  r.time = 4951000;
  r.event_number = 12;
  r.data_offset = 1627;
  r.last_sample_index = 511;
  r.type = kTypeWaveform;
  r.channel = 'C';
  r.value1 = 84.85f;
  r.value2 = -3.5f;
  r.duration_count = 768;
  r.previous_rms = 119.5f;
  r.rms_maximum = 121;
  r.rms_minimum = 118;
  r.impulse_peak_positive = 16;
  r.impulse_peak_negative = -16;
  r.rms_value = 120;
  r.impulse_phase = 270;
  r.raw_word28 = -1;
  r.setup_number = 16;
  r.channel_units = "Volts  ";
  r.waveform_scale = 0.5f;
  r.setup_offset = 357;
  r.high_limit = 130;
  r.low_limit = 110;
  r.sensitivity = 5;
  r.units_text = "KW        ";
  // The texts are padded to full width because decode returns them so and the comparison is exact:
  // 12 characters and 30 blanks make 42.
  r.site_text = "SUBSTATION 7" + std::string(30, ' ');
  return r;
}

TEST(IndexFile, RecordFieldOffsets) {
  const auto bytes = sample_record().encode();
  const ByteView v(bytes);
  EXPECT_EQ(v.le32(0), 5299u);
  EXPECT_EQ(v.le32(4), 4951000u);
  EXPECT_EQ(v.le16(8), 12);
  EXPECT_EQ(v.le32(10), 1627u);
  EXPECT_EQ(v.le16(14), 511);
  EXPECT_EQ(v.le16(16), 2);
  EXPECT_EQ(v.le16(18), 'C');
  EXPECT_EQ(v.le_f32(20), 84.85f);
  EXPECT_EQ(v.le32(28), 0u);
  EXPECT_EQ(v.le_f32(32), 768.0f);
  EXPECT_EQ(v.le_f32(52), -16.0f);
  EXPECT_EQ(v.le16s(60), 270);
  EXPECT_EQ(v.le16s(62), -1);
  EXPECT_EQ(v.le16(64), 16);
  EXPECT_EQ(v.text(66, 7), "Volts  ");
  EXPECT_EQ(v.le_f32(73), 0.5f);
  EXPECT_EQ(v.le32(77), 357u);
  EXPECT_EQ(v.le_f32(89), 5.0f);
  EXPECT_EQ(v.text(93, 10), "KW        ");
  EXPECT_EQ(v.text(103, 12), "SUBSTATION 7");
  // Covers the fields not checked by offset above, such as value2 and the two limits.
  EXPECT_EQ(IndexRecord::decode(v), sample_record());
}

TEST(IndexFile, WholeFileRoundTripAndCountChecks) {
  IndexFile file;
  file.header.channel_mask = 5;
  file.header.sensor_mask = 0x80;
  file.header.frequency_flag = 'Y';
  file.records = {sample_record(), sample_record()};
  const auto bytes = file.encode();
  ASSERT_EQ(bytes.size(), 3 * kIndexRecordSize);
  Result<IndexFile> read = decode_index_file(bytes);
  ASSERT_TRUE(read.ok()) << read.error();
  // The header was left at its default count of 1; encode put in 3 for the header and two records.
  EXPECT_EQ(read->header.record_count, 3.0f);
  EXPECT_EQ(read->header.channel_mask, 5);
  EXPECT_EQ(read->header.sensor_mask, 0x80);
  EXPECT_EQ(read->header.frequency_flag, 'Y');
  EXPECT_EQ(read->records, file.records);

  auto cut = bytes;
  cut.resize(2 * kIndexRecordSize);  // the count says 3
  EXPECT_FALSE(decode_index_file(cut).ok());
  auto zero = bytes;
  // Offset 66 is the header's count; 0 is below the minimum of 1, as the header counts itself.
  put_le_f32(zero, 66, 0.0f);
  EXPECT_FALSE(decode_index_file(zero).ok());
  // 100 bytes cannot hold the header, so this fails before a count is read.
  EXPECT_FALSE(decode_index_file(std::vector<std::uint8_t>(100)).ok());
}

}  // namespace
}  // namespace qvr::database
