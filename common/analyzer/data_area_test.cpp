/*
 * Checks head decoding against images from test::build_area, and the sensor entry and scaling code
 * against hand-made values. The image cases keep the vector in a named variable, because DataArea
 * only views it and parse does not accept a temporary.
 */
#include "common/analyzer/data_area.h"

#include <gtest/gtest.h>

#include "common/analyzer/test_image.h"

namespace qvr::analyzer {
namespace {

TEST(DataArea, HeadFieldsAreReadFromTheirOffsets) {
  std::vector<std::uint8_t> image = test::build_area({}, 42);
  Result<DataArea> area = DataArea::parse(image);
  ASSERT_TRUE(area.ok()) << area.error();
  EXPECT_EQ(area->word0(), 0x1111);
  EXPECT_EQ(area->word2(), 0x2222);
  EXPECT_EQ(area->event_count(), 42);
  // With no records in the image, the end address is where the first record would start.
  EXPECT_EQ(area->end_address(), kFirstRecordAddress);

  // The last entry of a table shows a wrong base or stride best: 4 + 12 x 7 = 88.
  SensorEntry s8 = area->sensor(7);  // sensor 8 at offset 88
  EXPECT_EQ(s8.full_scale_high, 800);
  EXPECT_EQ(s8.full_scale_low, -80);  // signed
  EXPECT_EQ(s8.units, "UNIT7 ");
  EXPECT_EQ(s8.word10, 0x0A07);

  SetupBlock s16 = area->setup(15);  // setup 16 at offset 1060
  EXPECT_EQ(DataArea::setup_offset(15), 1060u);
  EXPECT_EQ(s16.high_limit_counts(3), 1015);
  EXPECT_EQ(s16.low_limit_counts(0), 515);
  EXPECT_EQ(s16.sensitivity_counts(2), 25);
  // Offset 62 is the last whole word of the 64-byte block.
  EXPECT_EQ(s16.word(62), 0xBEEF);
  // The bytes that are not numbers are kept as they are.
  EXPECT_EQ(s16.view().text(48, 14), "SETUP TEXT 15 ");
  EXPECT_EQ(s16.view().be32(0), 0xC0DE000Fu);
}

TEST(DataArea, IndexesOutsideTheTablesGiveEmptyValues) {
  std::vector<std::uint8_t> image = test::build_area({});
  Result<DataArea> area = DataArea::parse(image);
  ASSERT_TRUE(area.ok());
  EXPECT_EQ(area->sensor(8).full_scale_high, 0);
  EXPECT_EQ(area->sensor(-1).units, "      ");
  EXPECT_EQ(area->setup(16).high_limit_counts(0), 0);
  // Setup 0 exists, so this reaches the separate check of the channel number.
  EXPECT_EQ(area->setup(0).high_limit_counts(4), 0);
}

TEST(DataArea, RefusesAnImageShorterThanItsHead) {
  // One byte short of the 1280-byte head, and the message must quote the real size.
  std::vector<std::uint8_t> image(1279, 0);
  Result<DataArea> area = DataArea::parse(image);
  ASSERT_FALSE(area.ok());
  EXPECT_NE(area.error().find("1279"), std::string::npos);
}

TEST(SensorEntry, WritesWhatItReads) {
  SensorEntry e{-300, -1200, "DEG C ", 0x1234};
  // The filler shows stray writes: the entry covers bytes 4 to 15, so bytes 3 and 16 must keep
  // EEh.
  std::vector<std::uint8_t> out(20, 0xEE);
  ASSERT_TRUE(e.write(out, 4));
  // Only 11 bytes remain from offset 9. The reads below also prove that the refused write changed
  // nothing.
  EXPECT_FALSE(e.write(out, 9));  // 12 bytes do not fit
  SensorEntry back = SensorEntry::read(out, 4);
  EXPECT_EQ(back.full_scale_high, -300);
  EXPECT_EQ(back.full_scale_low, -1200);
  EXPECT_EQ(back.units, "DEG C ");
  EXPECT_EQ(back.word10, 0x1234);
  EXPECT_EQ(out[3], 0xEE);
  EXPECT_EQ(out[16], 0xEE);
}

TEST(SensorValue, ScalesTheLowTwelveBitsBetweenLowAndHigh) {
  SensorEntry e{1000, -1000, "PSI   ", 0};
  EXPECT_DOUBLE_EQ(sensor_value(0, e), -1000.0);
  EXPECT_DOUBLE_EQ(sensor_value(4095, e), 1000.0);
  EXPECT_DOUBLE_EQ(sensor_value(0xF000 | 4095, e), 1000.0);  // high bits are ignored
  EXPECT_NEAR(sensor_value(2048, e), 2048 * 2000.0 / 4095 - 1000, 1e-9);
  SensorEntry inverted{-50, 50, "", 0};  // both signed: high below low scales downwards
  // The span is -100, so full scale gives -100 + 50 = -50.
  EXPECT_DOUBLE_EQ(sensor_value(4095, inverted), -50.0);
}

}  // namespace
}  // namespace qvr::analyzer
