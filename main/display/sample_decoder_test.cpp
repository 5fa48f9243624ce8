// Decoding of sample words into values and ticks.
#include "main/display/sample_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace qvr::display {
namespace {

constexpr std::uint16_t point(int value) { return static_cast<std::uint16_t>(value & 0x0FFF); }
constexpr std::uint16_t fast(int value) {
  return static_cast<std::uint16_t>(0x8000 | (value & 0x0FFF));
}

TEST(SampleDecoder, TwelveBitValuesIgnoreTheChannelBits) {
  struct Case {
    std::uint16_t word;
    int value;
  } cases[] = {{0x0000, 0},  {0x07FF, 2047}, {0x0800, -2048}, {0x0FFF, -1},
               {0x6FFF, -1}, {0x1005, 5},    {0xE805, -2043}};
  for (const Case& c : cases) EXPECT_EQ(sample_value(c.word), c.value) << std::hex << c.word;
}

TEST(SampleDecoder, OrdinaryPointsLieOnThe256TickGridAndAreNotMultiplied) {
  const std::vector<std::uint16_t> words = {point(10), point(-20), point(30)};
  const DecodedSamples d = decode_samples(words, kVoltageFastMultiplier);
  EXPECT_EQ(d.ticks, (std::vector<std::int32_t>{0, 256, 512}));
  EXPECT_EQ(d.values, (std::vector<std::int32_t>{10, -20, 30}));
}

// A run of fast samples after the point at tick 256: one tick apart, multiplied; the closing
// ordinary word repeats the last fast value one tick after the run; then back on the grid.
TEST(SampleDecoder, FastRunAndTheWordThatClosesIt) {
  const std::vector<std::uint16_t> words = {point(1), point(2), fast(40), fast(-50),
                                            fast(60), point(7), point(8)};
  const DecodedSamples d = decode_samples(words, kVoltageFastMultiplier);
  EXPECT_EQ(d.ticks, (std::vector<std::int32_t>{0, 256, 257, 258, 259, 260, 512}));
  EXPECT_EQ(d.values, (std::vector<std::int32_t>{1, 2, 960, -1200, 1440, 1440, 8}));
  EXPECT_EQ(d.last_tick(), 512);
}

TEST(SampleDecoder, FastSamplesWithinOneCountOfTheLastKeepItsValue) {
  // 100, 101 (kept at 100), 99 (kept at 100), 102 (taken), 103 (kept at 102), 110.
  const std::vector<std::uint16_t> words = {fast(100), fast(101), fast(99),
                                            fast(102), fast(103), fast(110)};
  const DecodedSamples d = decode_samples(words, 1);
  EXPECT_EQ(d.values, (std::vector<std::int32_t>{100, 100, 100, 102, 102, 110}));
  // A run at the very start begins at tick 0.
  EXPECT_EQ(d.ticks.front(), 0);
}

TEST(SampleDecoder, TheRuleDoesNotReachAcrossAnOrdinaryPoint) {
  const std::vector<std::uint16_t> words = {fast(100), point(5), point(6), fast(101)};
  const DecodedSamples d = decode_samples(words, 1);
  EXPECT_EQ(d.values, (std::vector<std::int32_t>{100, 100, 6, 101}));
}

TEST(SampleDecoder, CurrentChannelsMultiplyFastSamplesBy17VoltageBy24) {
  EXPECT_EQ(fast_multiplier("Amps   "), 17);
  EXPECT_EQ(fast_multiplier("Volts  "), 24);
  EXPECT_EQ(fast_multiplier("       "), 24);
  const std::vector<std::uint16_t> words = {point(3), fast(-2048), point(0)};
  EXPECT_EQ(decode_samples(words, fast_multiplier("Amps")).values,
            (std::vector<std::int32_t>{3, -2048 * 17, -2048 * 17}));
  // The product leaves 16 bits on a voltage channel and is kept whole.
  EXPECT_EQ(decode_samples(words, fast_multiplier("Volts")).values[1], -2048 * 24);
}

}  // namespace
}  // namespace qvr::display
