#include "common/analyzer/encodings.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qvr::analyzer {
namespace {

TEST(CompactNumber, ExponentBitsChooseTheDecimalPlaces) {
  struct Case {
    std::uint16_t word;
    double value;
  };
  const Case cases[] = {
      {0xC4D2, 1234.0},  // e = 3: x 1
      {0x84D2, 123.4},   // e = 2: x 0.1
      {0x44D2, 12.34},   // e = 1: x 0.01
      {0x04D2, 1.234},   // e = 0: x 0.001
      {0x3FFF, 16.383},  // largest mantissa, smallest multiplier
      {0xFFFF, 16383.0}, {0x8000, 0.0},
  };
  for (const Case& c : cases) {
    // Division by the power of ten gives the double nearest the decimal value exactly.
    EXPECT_EQ(compact_value(c.word), c.value) << std::hex << c.word;
  }
}

TEST(CompactNumber, EncodingKeepsTheMostDigitsAndRoundTrips) {
  EXPECT_EQ(encode_compact(1.234), 0x04D2);
  EXPECT_EQ(encode_compact(123.4), 0x7034);  // 12340 x 0.01 keeps more digits than 1234 x 0.1
  EXPECT_EQ(encode_compact(16.383), 0x3FFF);
  EXPECT_EQ(encode_compact(16.384), 0x4666);  // 1638 x 0.01: the mantissa no longer fits at e = 0
  EXPECT_EQ(encode_compact(16383.0), 0xFFFF);
  EXPECT_EQ(encode_compact(16383.6), std::nullopt);
  EXPECT_EQ(encode_compact(-1.0), std::nullopt);
  for (double value : {0.0, 0.001, 9.999, 16.38, 163.83, 1638.3, 9999.0}) {
    std::optional<std::uint16_t> word = encode_compact(value);
    ASSERT_TRUE(word.has_value()) << value;
    EXPECT_DOUBLE_EQ(compact_value(*word), value);
  }
}

TEST(SampleWord, FieldsDecodeAndEncode) {
  struct Case {
    std::uint16_t word;
    bool impulse;
    int channel;
    int value;
  };
  const Case cases[] = {
      {0x8FFF, true, 0, -1},      // impulse sample of channel A
      {0x2800, false, 1, -2048},  // waveform point of channel B, most negative
      {0x47FF, false, 2, 2047},   // channel C, most positive
      {0x6001, false, 3, 1},      // channel D
      {0x1005, false, 0, 5},      // bit 12 is not part of the value
  };
  for (const Case& c : cases) {
    SampleWord s = decode_sample(c.word);
    EXPECT_EQ(s.impulse, c.impulse) << std::hex << c.word;
    EXPECT_EQ(s.channel, c.channel) << std::hex << c.word;
    EXPECT_EQ(s.value, c.value) << std::hex << c.word;
    EXPECT_EQ(encode_sample(s), c.word & 0xEFFF) << std::hex << c.word;
  }
}

TEST(PeriodCount, OnlyCountsFrom2214To3200HaveAFrequency) {
  struct Case {
    std::uint16_t count;
    std::optional<int> tenths;
  };
  const Case cases[] = {
      {2214, 650},  // 650.41 -> 65.0 Hz
      {3200, 450},  // 45.0 Hz
      {2400, 600},          {2880, 500},
      {2215, 650},  // 650.11
      {2227, 647},  // 646.61 rounds up
      {2560, 563},  // exactly 562.5: halves round up
      {0, std::nullopt},    {0xFFFF, std::nullopt},
      {2213, std::nullopt}, {3201, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(frequency_tenths(c.count), c.tenths) << c.count;
}

TEST(AnalyzerAddress, MapsToDataAreaOffsets) {
  EXPECT_EQ(address_to_offset(0x00500100), 0u);
  EXPECT_EQ(address_to_offset(kFirstRecordAddress), kFirstRecordOffset);
  EXPECT_EQ(address_to_offset(0x005000FF), std::nullopt);
  EXPECT_EQ(offset_to_address(kFirstRecordOffset), kFirstRecordAddress);
  EXPECT_EQ(address_text(0x00500600), "00500600h");
  EXPECT_EQ(address_text(0xDEADBEEF), "DEADBEEFh");
}

}  // namespace
}  // namespace qvr::analyzer
