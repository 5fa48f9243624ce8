#include "main/export/curves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qvr::exports {
namespace {

struct CurveCase {
  double duration_s;
  double percent;
  CurveVerdict expected;
};

constexpr CurveVerdict kIn = CurveVerdict::inside;
constexpr CurveVerdict kOut = CurveVerdict::outside;
constexpr CurveVerdict kNone = CurveVerdict::not_covered;

// On, just above and just below every vertex, and just before and after every step.
TEST(CurvesTest, IticAtEveryVertex) {
  const double t0 = 1.0 / 6000;
  const CurveCase cases[] = {
      // Upper boundary: 500 % at 0.01 cycle, 200 % at 1 ms, 140 % at 3 ms.
      {t0, 500, kIn},
      {t0, 500.1, kOut},
      {t0, 499.9, kIn},
      {0.0001, 500, kIn},
      {0.0001, 500.1, kOut},
      {0.001, 200, kIn},
      {0.001, 200.1, kOut},
      {0.001, 199.9, kIn},
      {0.003, 140, kIn},
      {0.003, 140.1, kOut},
      {0.003, 139.9, kIn},
      // Halfway between 1 and 3 ms on a log axis (sqrt(3) ms) the line is at 170 %.
      {0.001 * 1.7320508, 169.9, kIn},
      {0.001 * 1.7320508, 170.1, kOut},
      // After the 3 ms step 120 % holds to 0.5 s, then 110 %.
      {0.00301, 120, kIn},
      {0.00301, 120.1, kOut},
      {0.5, 120, kIn},
      {0.5, 120.1, kOut},
      {0.51, 110, kIn},
      {0.51, 110.1, kOut},
      {100, 110, kIn},
      {100, 110.1, kOut},
      // Lower boundary: 0 % to 20 ms, 70 % to 0.5 s, 80 % to 10 s, 90 % beyond.
      {0.01, 0, kIn},
      {0.02, 0, kIn},
      {0.02, 0.1, kIn},
      {0.03, 70, kIn},
      {0.03, 69.9, kOut},
      {0.03, 70.1, kIn},
      {0.5, 70, kIn},
      {0.5, 69.9, kOut},
      {0.51, 80, kIn},
      {0.51, 79.9, kOut},
      {10, 80, kIn},
      {10, 79.9, kOut},
      {10.01, 90, kIn},
      {10.01, 89.9, kOut},
      // Magnitudes computed from volts that land on a vertex only up to rounding are on it: in
      // double (253 V of 230 V is 110.00000000000001 %) and from values stored in single
      // precision (166.4 V of 208 V is 79.999997 %).
      {0.51, 253.0 / 230 * 100, kIn},
      {0.51, 254.0 / 230 * 100, kOut},
      {0.5, 276.0 / 230 * 100, kIn},
      {0.003, 322.0 / 230 * 100, kIn},
      {0.001, 460.0 / 230 * 100, kIn},
      {t0, 1150.0 / 230 * 100, kIn},
      {0.001 * std::sqrt(3.0), 170, kIn},
      {0.03, 161.0 / 230 * 100, kIn},
      {0.03, 160.0 / 230 * 100, kOut},
      {0.51, 184.0 / 230 * 100, kIn},
      {0.51, double(166.4F) / 208 * 100, kIn},
      {10.01, double(187.2F) / 208 * 100, kIn},
      {10.01, double(114.3F) / 127 * 100, kIn},
      {0.51, double(139.7F) / 127 * 100, kIn},
  };
  for (const CurveCase& c : cases) {
    EXPECT_EQ(itic_verdict(c.duration_s, c.percent), c.expected)
        << c.duration_s << " s at " << c.percent << " %";
  }
  EXPECT_TRUE(below_itic(0.03, 69.9));
  EXPECT_FALSE(below_itic(0.003, 140.1));  // above the upper boundary, not below the lower
  EXPECT_FALSE(below_itic(0.51, double(166.4F) / 208 * 100));
}

TEST(CurvesTest, F47AtEveryVertex) {
  const CurveCase cases[] = {
      {0.049, 10, kNone},
      {0.05, 50, kIn},
      {0.05, 49.9, kOut},
      {0.05, 50.1, kIn},
      {0.2, 50, kIn},
      {0.2, 49.9, kOut},
      {0.21, 70, kIn},
      {0.21, 69.9, kOut},
      {0.5, 70, kIn},
      {0.5, 69.9, kOut},
      {0.51, 80, kIn},
      {0.51, 79.9, kOut},
      {1.0, 80, kIn},
      {1.0, 79.9, kOut},
      {1.01, 10, kNone},
      // Computed magnitudes on a level, as in the ITIC table.
      {0.05, 115.0 / 230 * 100, kIn},
      {0.21, 161.0 / 230 * 100, kIn},
      {0.51, 184.0 / 230 * 100, kIn},
      {0.51, double(101.6F) / 127 * 100, kIn},
  };
  for (const CurveCase& c : cases) {
    EXPECT_EQ(f47_verdict(c.duration_s, c.percent, true), c.expected)
        << c.duration_s << " s at " << c.percent << " %";
  }
  EXPECT_EQ(f47_verdict(0.1, 130, false), kNone);  // a swell
}

// The chart's outlines pass through the same vertices the rules use.
TEST(CurvesTest, OutlinesFollowTheRules) {
  for (const auto& outline : {itic_upper_outline(1e-4, 100), itic_lower_outline(1e-4, 100)}) {
    for (std::size_t i = 0; i + 1 < outline.size(); ++i) {
      EXPECT_LE(outline[i].duration_s, outline[i + 1].duration_s);
    }
  }
  for (const CurvePoint& p : itic_upper_outline(1e-4, 100)) {
    if (p.duration_s > 1.0 / 6000 && p.duration_s < 0.003) {
      EXPECT_NEAR(p.percent, itic_upper_percent(p.duration_s), 1e-9);
    }
  }
}

}  // namespace
}  // namespace qvr::exports
