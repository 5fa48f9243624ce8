/*
 * Checks the range table and the four conversions from raw counts to units or waveform-point
 * counts. Table entries are compared exactly, because they must keep their single-precision
 * values. Conversions run in double on those widened singles, so results that depend on a rounded
 * factor are compared with a tolerance.
 */
#include "common/analyzer/range_codes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace qvr::analyzer {
namespace {

TEST(RangeCodes, TableOfDefinedCodes) {
  struct Case {
    int code;
    const char* units;
    float waveform, peak, limit, impulse;
  };
  // Range 0 is left to the next test, since its waveform scale needs a check of its exact bits.
  const Case cases[] = {
      {1, "Amps", 0.05f, 0.1f, 0.01f, 1.41421354f}, {2, "Amps", 0.5f, 1.0f, 0.1f, 1.41421354f},
      {3, "Amps", 5.0f, 10.0f, 1.0f, 1.41421354f},  {4, "Volts", 0.5f, 1.0f, 0.1f, 1.0f},
      {5, "Volts", 0.05f, 0.1f, 0.01f, 1.0f},
  };
  for (const Case& c : cases) {
    const RangeInfo& r = range_info(c.code);
    EXPECT_EQ(r.units, c.units) << c.code;
    EXPECT_EQ(r.waveform_scale, c.waveform) << c.code;
    EXPECT_EQ(r.peak_scale, c.peak) << c.code;
    EXPECT_EQ(r.limit_factor, c.limit) << c.code;
    EXPECT_EQ(r.impulse_factor, c.impulse) << c.code;
  }
}

TEST(RangeCodes, Range0KeepsItsOwnSingleForOneHundredTwentieth) {
  const RangeInfo& r = range_info(0);
  EXPECT_EQ(r.units, "Amps");
  EXPECT_EQ(r.waveform_scale, 0.0083333328f);
  // Not the single nearest to 1/120: stored files hold this exact bit pattern.
  EXPECT_NE(r.waveform_scale, 1.0f / 120.0f);
  // 3C088888h is 1.11111h x 2^-7, the same value as the table's hexadecimal constant.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(r.waveform_scale), 0x3C088888u);
  EXPECT_EQ(r.peak_scale, 0.01f);
  EXPECT_EQ(r.limit_factor, 0.001f);
}

TEST(RangeCodes, UndefinedCodesHaveNoUnitsAndZeroScales) {
  // 6 is the first code past the table and 15 the largest that four bits can hold; -1 and 255
  // check that range_info guards both ends before indexing.
  for (int code : {6, 7, 15, -1, 255}) {
    const RangeInfo& r = range_info(code);
    EXPECT_TRUE(r.units.empty()) << code;
    EXPECT_EQ(r.waveform_scale, 0.0f);
    EXPECT_EQ(waveform_point_units(2047, r), 0.0);
    // No division by the zero impulse factor.
    EXPECT_EQ(impulse_sample_counts(-2048, r), 0.0);
    EXPECT_EQ(impulse_peak_units(0x7FFF, r), 0.0);
    EXPECT_EQ(limit_units(1000, r), 0.0);
  }
}

TEST(RangeCodes, ValueConversions) {
  const RangeInfo& amps = range_info(2);
  const RangeInfo& volts = range_info(4);
  // The scale 0.5 is exact in binary, so -2048 x 0.5 gives exactly -1024.
  EXPECT_DOUBLE_EQ(waveform_point_units(-2048, amps), -1024.0);
  EXPECT_DOUBLE_EQ(waveform_point_units(100, range_info(0)),
                   100 * static_cast<double>(0.0083333328f));
  // Impulse samples in waveform-point counts: x 24 / sqrt(2) for amps, x 24 for volts.
  EXPECT_NEAR(impulse_sample_counts(100, amps), 2400 / std::sqrt(2.0), 1e-4);
  EXPECT_DOUBLE_EQ(impulse_sample_counts(-1, volts), -24.0);
  // Peak words are signed.
  EXPECT_DOUBLE_EQ(impulse_peak_units(0xFFFE, volts), -2.0);
  // 0096h is 150 counts, and range 3 has 10 amps per count.
  EXPECT_DOUBLE_EQ(impulse_peak_units(0x0096, range_info(3)), 1500.0);
  EXPECT_NEAR(limit_units(1300, volts), 130.0, 1e-5);
}

}  // namespace
}  // namespace qvr::analyzer
