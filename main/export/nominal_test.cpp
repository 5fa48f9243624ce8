/*
 * Checks how a nominal is chosen from a channel's limits and how --nominal values are read. Both
 * tests are tables of literal cases, so a new rule or a refused spelling is covered by adding a
 * row.
 */
#include "main/export/nominal.h"

#include <gtest/gtest.h>

namespace qvr::exports {
namespace {

TEST(NominalTest, MiddleOfTheLimitsRoundedToAStandardVoltage) {
  struct Case {
    bool voltage;
    double high, low;
    Nominal expected;
  };
  // For 305 and 250 the middle is 277.5, which rounds to 277. For 160 and 160 the middle stays
  // 160, since 127 and 208 both lie more than 10 % away.
  const Case cases[] = {
      {true, 305, 250, {277, NominalSource::standard}},
      {true, 132, 108, {120, NominalSource::standard}},
      {true, 253, 207, {230, NominalSource::standard}},
      {true, 528, 432, {480, NominalSource::standard}},
      {true, 13.2, 10.8, {12, NominalSource::middle}},  // no standard voltage near 12 V
      {true, 160, 160, {160, NominalSource::middle}},   // 127 and 208 V are too far
      {false, 600, 0, {300, NominalSource::middle}},    // currents are never rounded
      {true, 0, 0, {0, NominalSource::none}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_nominal(c.voltage, c.high, c.low, {}), c.expected) << c.high << "/" << c.low;
  }
}

TEST(NominalTest, ParsesVoltsAndAmps) {
  NominalOptions options;
  EXPECT_TRUE(parse_nominal("230", options).ok());
  EXPECT_TRUE(parse_nominal("400A", options).ok());
  // One options object collects both kinds, and a later volts value replaces an earlier one.
  EXPECT_EQ(options.volts, 230.0);
  EXPECT_EQ(options.amps, 400.0);
  EXPECT_TRUE(parse_nominal("277V", options).ok());
  EXPECT_EQ(options.volts, 277.0);
  for (const char* bad : {"", "V", "-5", "0", "abc", "12x", "nan", "1e999"}) {
    NominalOptions untouched;
    EXPECT_FALSE(parse_nominal(bad, untouched).ok()) << bad;
    // A refused value must leave both nominals unset.
    EXPECT_FALSE(untouched.volts || untouched.amps) << bad;
  }
}

}  // namespace
}  // namespace qvr::exports
