/*
 * Tests the bin edges and the overall counts of the sag statistics. The first test calls the row
 * and column functions directly with values on and just beside the bounds. The second runs a small
 * mixed list through sag_statistics and checks the grid, the tallies kept apart and the SARFI
 * counts.
 */
#include "main/export/sag_statistics.h"

#include <gtest/gtest.h>

namespace qvr::exports {
namespace {

// Builds a voltage sag unless told otherwise. The duration is in hundredths of a second, so 17
// means 0.17 s. The magnitude is always set; a case without one has to reset it afterwards.
Disturbance sag(char channel, double percent, std::int64_t hundredths, bool high = false,
                bool voltage = true) {
  Disturbance d;
  d.channel = channel;
  d.high = high;
  d.voltage = voltage;
  d.magnitude_percent = percent;
  d.duration_hundredths = hundredths;
  return d;
}

TEST(SagStatisticsTest, BinsTakeTheirLowerBound) {
  struct Case {
    double value;
    int expected;
  };
  for (const Case& c : std::initializer_list<Case>{{90, -1},
                                                   {89.9, 0},
                                                   {80, 0},
                                                   {79.9, 1},
                                                   {10, 7},
                                                   {9.9, 8},
                                                   {0, 8},
                                                   // Judged as shown: 187.2 V and 166.4 V of 208 V,
                                                   // in single precision, are 90.0 % and 80.0 %.
                                                   {double(187.2F) / 208 * 100, -1},
                                                   {double(166.4F) / 208 * 100, 0}}) {
    EXPECT_EQ(residual_row(c.value), c.expected) << c.value;
  }
  // 0.009 s lies under the first bound and has no column, while a whole day still falls into the
  // open last one.
  for (const Case& c : std::initializer_list<Case>{{0.009, -1},
                                                   {0.01, 0},
                                                   {0.02, 1},
                                                   {0.1, 2},
                                                   {0.5, 3},
                                                   {1, 4},
                                                   {2.99, 4},
                                                   {3, 5},
                                                   {20, 6},
                                                   {60, 7},
                                                   {86400, 7}}) {
    EXPECT_EQ(duration_column(c.value), c.expected) << c.value;
  }
  EXPECT_EQ(residual_row_label(0), "90-80 %");
  EXPECT_EQ(residual_row_label(8), "10-0 %");
}

TEST(SagStatisticsTest, TableAndSarfiCounts) {
  std::vector<Disturbance> list = {
      sag('A', 80, 17),                // 90-80 %, 0.1-0.5 s
      sag('A', 45, 300),               // 50-40 %, 3-20 s: below ITIC (80 % from 0.5 s)
      sag('B', 5, 0),                  // an interruption shorter than a hundredth: 10-20 ms
      sag('B', 95, 100),               // shallow: not in the table, no SARFI
      sag('C', 130, 10, true),         // a swell: not counted
      sag('D', 20, 50, false, false),  // a current: not counted
  };
  // With no magnitude it may raise without_nominal only, which is why channel C is expected to
  // have no SARFI counts.
  Disturbance unknown = sag('C', 0, 10);
  unknown.magnitude_percent.reset();
  list.push_back(unknown);

  const SagStatistics s = sag_statistics(list);
  EXPECT_EQ(s.table[0][2], 1);
  // 45 % has 4 whole tens, giving row 8 - 4 = 4, and 300 hundredths are exactly 3 s, the lower
  // bound of column 5.
  EXPECT_EQ(s.table[4][5], 1);
  EXPECT_EQ(s.table[8][0], 1);
  int total = 0;
  for (const auto& row : s.table) {
    for (int n : row) total += n;
  }
  // The sum shows that nothing landed in a bin other than the three checked above.
  EXPECT_EQ(total, 3);
  EXPECT_EQ(s.shallow, 1);
  EXPECT_EQ(s.without_nominal, 1);
  // The 80 % sag counts for SARFI-90 only, and the 45 % sag for all four, which gives 2, 1, 1, 1.
  EXPECT_EQ(s.sarfi[0], (SarfiCounts{2, 1, 1, 1}));
  // The interruption is below 90, 70 and 50 % but too short to be below the ITIC curve; the 95 %
  // sag adds nothing.
  EXPECT_EQ(s.sarfi[1], (SarfiCounts{1, 1, 1, 0}));
  EXPECT_EQ(s.sarfi[2], (SarfiCounts{}));
  EXPECT_EQ(s.sarfi[3], (SarfiCounts{}));
  EXPECT_EQ(s.all, (SarfiCounts{3, 2, 2, 1}));
}

}  // namespace
}  // namespace qvr::exports
