/*
 * Pins down the layout and the value rules of the setups block. The tests build 1280 byte blocks
 * by hand or by pattern, split them with interpret_setups and check the fields, or write fields
 * back with recompile_setups and compare bytes. The later tests need no block: they check the
 * channel bytes of the ranges, the scaling between raw and shown values, and the limits a typed
 * value is pulled into.
 */
#include "main/comms/setup_block.h"

#include <gtest/gtest.h>

#include <numeric>

namespace qvr::comms {
namespace {

// A block whose every byte differs from its neighbours, so a field written at the wrong
// place or a byte that is not interpreted and gets lost both show.
std::vector<std::uint8_t> patterned_block() {
  std::vector<std::uint8_t> block(kSetupsBlockBytes);
  // Adding 7 per byte modulo 256 repeats only after 256 bytes, so data moved by a smaller distance
  // mismatches at every byte.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return block;
}

TEST(SetupBlock, FieldsAreReadBigEndianFromTheirPlaces) {
  std::vector<std::uint8_t> block(kSetupsBlockBytes, 0);
  block[128] = 0x00, block[129] = 0x05;  // sensors 1 and 3 on
  const std::size_t sensor2 = 132 + 12;  // span -2, zero 300, "DEG F ", 25
  block[sensor2] = 0xFF, block[sensor2 + 1] = 0xFE;
  block[sensor2 + 2] = 0x01, block[sensor2 + 3] = 0x2C;
  for (std::size_t i = 0; i < 6; ++i)
    block[sensor2 + 4 + i] = static_cast<std::uint8_t>("DEG F "[i]);
  // The word's high byte at +10 stays 0, so the entry reads 25 tenths, which is 2.5 percent.
  block[sensor2 + 11] = 25;
  const std::size_t setup16 = 228 + 15 * 64;
  block[setup16 + 1] = 0xA1;                                       // B on I30
  block[setup16 + 5] = 15;                                         // 1.5 Hz
  // 0xEF10 is 61200 unsigned but would be -4336 as a signed word, so this value tells the two
  // readings apart.
  block[setup16 + 8 + 2] = 0xEF, block[setup16 + 8 + 3] = 0x10;    // impulse B 61200, unsigned
  block[setup16 + 16 + 2] = 0xFF, block[setup16 + 16 + 3] = 0xEC;  // wave B -20, signed
  // Each value row holds one word per channel, so D, the fourth, starts 6 bytes into its row.
  block[setup16 + 24 + 6] = 0x13, block[setup16 + 24 + 7] = 0x88;  // high D 5000
  block[setup16 + 46] = 0x00, block[setup16 + 47] = 0x64;          // sensitivity D 100

  const std::optional<SetupsData> data = interpret_setups(block);
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->sensor_on(1));
  EXPECT_FALSE(data->sensor_on(2));
  EXPECT_TRUE(data->sensor_on(3));
  EXPECT_EQ(data->sensor(2).span, -2);
  EXPECT_EQ(data->sensor(2).zero, 300);
  EXPECT_EQ(data->sensor(2).units, "DEG F ");
  EXPECT_EQ(data->sensor(2).sensitivity_tenths, 25);
  const MainSetup& setup = data->main_setup(16);
  EXPECT_EQ(setup.channels[1].range_code(), 1);
  EXPECT_EQ(setup.frequency_tenths, 15);
  EXPECT_EQ(setup.channels[1].raw_of(SetupValue::Impulse), 61200);
  EXPECT_EQ(setup.channels[1].raw_of(SetupValue::Wave), -20);
  EXPECT_EQ(setup.channels[3].raw_of(SetupValue::HighLimit), 5000);
  EXPECT_EQ(setup.channels[3].raw_of(SetupValue::Sensitivity), 100);
}

TEST(SetupBlock, RecompilingUnchangedFieldsGivesTheBlockBack) {
  const std::vector<std::uint8_t> block = patterned_block();
  const std::optional<SetupsData> data = interpret_setups(block);
  ASSERT_TRUE(data);
  EXPECT_EQ(recompile_setups(*data, block), block);
}

TEST(SetupBlock, RecompilingChangesOnlyTheEditedBytes) {
  const std::vector<std::uint8_t> block = patterned_block();
  SetupsData data = *interpret_setups(block);
  // The pattern puts 0x8A in byte 129, where bit 2 is clear, so the toggle makes it 0x8E and
  // leaves byte 128 alone.
  data.set_sensor_on(3, !data.sensor_on(3));
  data.main_setup(1).channels[0].raw[static_cast<std::size_t>(SetupValue::Impulse)] = 61200;
  // Byte 228 holds 0x3F in the pattern and becomes 0xA0. An edit that happened to equal the old
  // byte would be missing from the list below.
  data.main_setup(1).channels[0].channel_byte = channel_byte_for(kRangeI5);
  const std::vector<std::uint8_t> out = recompile_setups(data, block);
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != block[i]) changed.push_back(i);
  }
  // Status bit 2 (low byte), channel A's byte, impulse A's two bytes.
  EXPECT_EQ(changed, (std::vector<std::size_t>{129, 228, 236, 237}));
  EXPECT_EQ(out[236], 0xEF);
  EXPECT_EQ(out[237], 0x10);
}

TEST(SetupBlock, ValuesOutsideTheirWordsArePulledToTheEnds) {
  SetupsData data;
  data.sensor(1).span = 99999;
  data.sensor(1).zero = -99999;
  data.main_setup(1).channels[0].raw[static_cast<std::size_t>(SetupValue::Impulse)] = -1;
  const std::vector<std::uint8_t> out =
      recompile_setups(data, std::vector<std::uint8_t>(kSetupsBlockBytes));
  EXPECT_EQ(ByteView(out).be16s(132), 32767);
  EXPECT_EQ(ByteView(out).be16s(134), -32768);
  // Impulse is the unsigned row, so -1 stops at 0 and not at -32768.
  EXPECT_EQ(ByteView(out).be16(236), 0);
}

TEST(SetupBlock, AShortBlockIsNotInterpreted) {
  EXPECT_FALSE(interpret_setups(std::vector<std::uint8_t>(kSetupsBlockBytes - 1)));
  EXPECT_TRUE(interpret_setups(std::vector<std::uint8_t>(kSetupsBlockBytes + 128)));
}

TEST(SetupRanges, ChannelBytesOfSavedRanges) {
  // The code stays in the low bits: 0x95 is code 5 with bits 7 and 4, while OFF is its bare code
  // 6. Both directions are checked, so each byte must lead back to its code.
  const struct {
    int code;
    std::uint8_t byte;
  } cases[] = {{0, 0xA0}, {1, 0xA1}, {2, 0xA2}, {3, 0xA3}, {4, 0x84}, {5, 0x95}, {6, 0x06}};
  for (const auto& c : cases) {
    EXPECT_EQ(channel_byte_for(c.code), c.byte) << c.code;
    EXPECT_EQ(range_code_of(c.byte), c.code) << c.code;
  }
  EXPECT_EQ(range_code_of(0x87), kRangeOff);  // code 7 names no range
  EXPECT_EQ(setup_range(7).name, "OFF");
}

TEST(SetupRanges, RawValuesShownAndLimitedByRange) {
  // An I5 channel with raw high limit 5000 shows 5.00; the raw value kept, I30 shows 50.0 and
  // I3K 5000.
  EXPECT_EQ(value_text(0, shown_value(5000, 0)), " 5.00");
  // The one raw value divides by 1000, 100, 10 and 1 on codes 0 to 3.
  EXPECT_EQ(value_text(1, shown_value(5000, 1)), " 50.0");
  EXPECT_EQ(value_text(3, shown_value(5000, 3)), " 5000");
  EXPECT_EQ(value_text(2, shown_value(5000, 2)), "  500");
  // 61.2 on I5 is stored as 61200 and reads back as 61.2.
  EXPECT_EQ(raw_value(limited_value(SetupValue::Impulse, 0, 61.2), 0), 61200);
  EXPECT_DOUBLE_EQ(shown_value(61200, 0), 61.2);
  // Typed values pulled into the range's limits.
  EXPECT_EQ(limited_value(SetupValue::HighLimit, kRangeI3K, 9999), 7240);
  EXPECT_EQ(limited_value(SetupValue::LowLimit, kRangeI3K, -5), 0);
  // The smallest raw sensitivity is 10, and 10 / 1000 on I5 gives 0.01.
  EXPECT_DOUBLE_EQ(limited_value(SetupValue::Sensitivity, kRangeI5, 0), 0.01);
  EXPECT_DOUBLE_EQ(limited_value(SetupValue::Wave, kRangeVH, 1000), 724);
  EXPECT_DOUBLE_EQ(limited_value(SetupValue::Impulse, kRangeVL, 1), 2.4);
  EXPECT_DOUBLE_EQ(limited_frequency(12), 9.9);
  EXPECT_DOUBLE_EQ(limited_frequency(0), 0.1);
  EXPECT_EQ(frequency_text(0.5), "0.5");
}

}  // namespace
}  // namespace qvr::comms
