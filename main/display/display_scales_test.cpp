// Graph scaling: y range, minimum spans, the two scale tables, the current-to-voltage ratio and
// the scale line texts.
#include "main/display/display_scales.h"

#include <gtest/gtest.h>

namespace qvr::display {
namespace {

TEST(DisplayScales, WaveformRangeMargins) {
  // 5 % of the larger magnitude when that is the larger margin.
  YRange r = waveform_y_range(400, -300, 0.5);
  EXPECT_DOUBLE_EQ(r.top, 420);
  EXPECT_DOUBLE_EQ(r.bottom, -320);
  // Small signals are widened so that the range covers 200 counts: (200 x 0.5 - 10) / 2 = 45.
  r = waveform_y_range(10, -5, 0.5);
  EXPECT_DOUBLE_EQ(r.top, 55);
  EXPECT_DOUBLE_EQ(r.bottom, -50);
  // The larger magnitude may be the smallest sample.
  r = waveform_y_range(100, -1000, 0.01);
  EXPECT_DOUBLE_EQ(r.top, 150);
}

TEST(DisplayScales, VerticalTableTakesTheFirstValueAboveATenth) {
  struct Case {
    double span, scale;
  } cases[] = {{50, 10}, {49.9, 5}, {0.1, 0.02}, {0.5, 0.1}, {2000, 500}, {1e6, 20000}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(vertical_scale_for(c.span), c.scale) << c.span;
}

TEST(DisplayScales, HorizontalTableTakesTheFirstValueNotBelowTheWholeTenth) {
  struct Case {
    double span_us, scale;
  } cases[] = {{33300, 5000}, {25009, 2500}, {2500, 250}, {125, 25}, {9e6, 250000}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(horizontal_scale_for(c.span_us), c.scale) << c.span_us;
}

TEST(DisplayScales, NarrowAndLowViewsAreWidened) {
  // 100 ticks (54 us) from tick 1000: moved left by (125 - 54.25) / 1.08507 and 230.4 wide.
  ScaledView s = scale_view({1000, 1100, 10, 10.04});
  EXPECT_NEAR(s.view.x_left, 1000 - (125 - 100 * 0.542535) / 1.08507, 1e-9);
  EXPECT_DOUBLE_EQ(s.view.x_right, s.view.x_left + 230.4);
  EXPECT_DOUBLE_EQ(s.view.y_bottom, 9.97);
  EXPECT_DOUBLE_EQ(s.view.y_top, s.view.y_bottom + 0.1);
  EXPECT_DOUBLE_EQ(s.horizontal, 25);
  EXPECT_DOUBLE_EQ(s.vertical, 0.02);
  // Near tick 0 the left edge stays at 0.
  s = scale_view({10, 20, 0, 1});
  EXPECT_DOUBLE_EQ(s.view.x_left, 0);
  EXPECT_DOUBLE_EQ(s.view.x_right, 230.4);
  // A wide enough view is kept.
  const View wide{0, 61378, -60, -10};
  s = scale_view(wide);
  EXPECT_EQ(s.view, wide);
  EXPECT_DOUBLE_EQ(s.vertical, 10);
  EXPECT_DOUBLE_EQ(s.horizontal, 5000);  // 61378 ticks = 33.3 ms
}

TEST(DisplayScales, CurrentToVoltageRatio) {
  // Voltage up to 300 V, current up to 12 A, scale 50: 0.01 and 0.02 fall short, 0.04 reaches.
  EXPECT_DOUBLE_EQ(current_to_voltage_ratio(50, 300, 12), 0.04);
  EXPECT_DOUBLE_EQ(50 * current_to_voltage_ratio(50, 300, 12), 2);
  // First digit 2 takes 0.25 steps, 1 takes 0.5; large currents reach into higher decades.
  EXPECT_DOUBLE_EQ(current_to_voltage_ratio(20, 100, 25), 0.25);
  EXPECT_DOUBLE_EQ(current_to_voltage_ratio(0.1, 100, 40), 0.5);
  EXPECT_DOUBLE_EQ(current_to_voltage_ratio(10, 100, 1500), 20);
  // Nothing of the 21 factors reaches: 1.
  EXPECT_DOUBLE_EQ(current_to_voltage_ratio(10, 1, 1e9), 1);
  EXPECT_EQ(first_digit(0.05), 5);
  EXPECT_EQ(first_digit(20000), 2);
}

TEST(DisplayScales, ScaleLineTexts) {
  const std::string line = single_scale_line(5000, 10, "Volts  ");
  ASSERT_EQ(line.size(), 74u);  // columns 4 to 77
  EXPECT_EQ(line.substr(0, 34), "Horizontal 5 milliseconds/division");
  EXPECT_EQ(line.substr(74 - 26), "Vertical 10 Volts/division");
  EXPECT_EQ(single_scale_line(2500, 0.5, "Amps").substr(0, 37),
            "Horizontal 2500 microseconds/division");
  EXPECT_NE(single_scale_line(1000, 0.02, "Amps").find("Vertical .02 Amps/division"),
            std::string::npos);
  EXPECT_EQ(overlaid_horizontal_text(25000), "Hor. 25 ms/div.");
  EXPECT_EQ(overlaid_horizontal_text(250), "Hor. 250 \xE6s/div.");
  EXPECT_EQ(overlaid_vertical_text(50, "Volts  ", false), "Vert. 50 Volts/div.");
  EXPECT_EQ(overlaid_vertical_text(2, "Amps   ", true), "Vert.??? Amps/div.");
}

}  // namespace
}  // namespace qvr::display
