// Grid lines, plot limits and the largest drawn sample, on a bare display adapter.
#include "main/display/waveform_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qvr::display {
namespace {

using platform::DisplayAdapter;
using platform::Painter;

constexpr platform::PixelRect kArea{25, 43, 614, 306};

struct Screen {
  DisplayAdapter adapter;
  Painter painter{adapter};
  Screen() { adapter.set_mode(platform::VideoMode::Graphics); }
  void window(const View& v) {
    ASSERT_TRUE(painter.set_viewport(kArea).ok());
    ASSERT_TRUE(painter.set_window({v.x_left, v.y_bottom, v.x_right, v.y_top}).ok());
  }
  int count_in_row(int y, int colour) const {
    int n = 0;
    for (int x = kArea.left; x <= kArea.right; ++x) n += adapter.pixel(x, y) == colour ? 1 : 0;
    return n;
  }
};

TEST(WaveformPlot, GridLinesAtTheScaleWithADenserZeroLine) {
  Screen s;
  const View view{0, 7200, -100, 100};  // 7200 ticks, +-100 units: 10 divisions of 20 rows each
  s.window(view);
  draw_grid(s.painter, view, 20, 250, 7);
  const int zero_row = s.painter.to_pixel({0, 0}).y;
  const int row_40 = s.painter.to_pixel({0, 40}).y;
  // 590 pixels: the 5555h line every other one, the 4040h lines one in eight.
  EXPECT_EQ(s.count_in_row(zero_row, 7), 295);
  EXPECT_NEAR(s.count_in_row(row_40, 7), 590 / 8, 2);
  // Between two lines nothing but the dots of the vertical lines.
  EXPECT_LT(s.count_in_row(s.painter.to_pixel({0, 10}).y, 7), 20);
  // 250 us per division = 460.8 ticks: vertical lines from the left edge, not at it.
  EXPECT_EQ(s.adapter.pixel(kArea.left, zero_row - 1), 0);
  // Columns holding a vertical line: dots on many rows other than the horizontal lines'.
  int columns_with_dots = 0;
  for (int x = kArea.left; x <= kArea.right; ++x) {
    int dots = 0;
    for (int y = kArea.top; y <= kArea.bottom; ++y) {
      if (s.adapter.pixel(x, y) == 7 && s.count_in_row(y, 7) < 40) ++dots;
    }
    columns_with_dots += dots >= 10 ? 1 : 0;
  }
  EXPECT_EQ(columns_with_dots, 15);  // 7200 / 460.8 = 15.6
}

TEST(WaveformPlot, OnlySamplesNearTheViewAreDrawnAndCounted) {
  Screen s;
  const View view{2560, 5120, -10, 10};  // points 10 to 20 of a 256-tick series
  s.window(view);
  DecodedSamples samples;
  for (int i = 0; i < 40; ++i) {
    samples.ticks.push_back(i * 256);
    samples.values.push_back(i == 5 ? 900 : i == 30 ? 800 : i == 22 ? 50 : i);
  }
  const PlotLimits limits = plot_limits(s.painter);
  EXPECT_DOUBLE_EQ(limits.x_low, 2559);
  // Pixel 620, 6 pixels past the right edge, is tick 5146: point 20, and two points more.
  EXPECT_DOUBLE_EQ(limits.x_high, 5120 + 512);
  // Drawn: points 10 to 23, the first beyond the limit; 5 and 30 lie outside.
  const LargestSample largest = plot_channel(s.painter, samples, 0, 39, 0.1, 12);
  EXPECT_EQ(largest.value, 50);
  EXPECT_EQ(largest.tick, 22 * 256);
  // The curve stays inside the plot area.
  for (int y = 0; y < platform::kScreenHeight; ++y) {
    for (int x = 0; x < platform::kScreenWidth; ++x) {
      if (s.adapter.pixel(x, y) == 12) {
        ASSERT_TRUE(kArea.contains(x, y)) << x << "," << y;
      }
    }
  }
}

TEST(WaveformPlot, FirstOfEqualLargestValuesWins) {
  Screen s;
  s.window({0, 2048, -10, 10});
  DecodedSamples samples;
  samples.ticks = {0, 256, 512, 768};
  samples.values = {-20000, 7, 7, 3};
  const LargestSample largest = plot_channel(s.painter, samples, 0, 3, 1, 12);
  EXPECT_EQ(largest.value, 7);
  EXPECT_EQ(largest.tick, 256);
  // Every value below the start of -10000 leaves it at tick 0.
  samples.values = {-20000, -20000, -20000, -20000};
  EXPECT_EQ(plot_channel(s.painter, samples, 0, 3, 1, 12).tick, 0);
}

}  // namespace
}  // namespace qvr::display

namespace qvr::display {
namespace {

// Many samples to a pixel column (a 4 s record on 590 pixels, with fast runs) are drawn
// exactly as the line through every one of them.
TEST(WaveformPlot, DenseRecordsLookTheSameAsTheFullLine) {
  DecodedSamples samples;
  std::int32_t tick = 0;
  for (int i = 0; i < 30000; ++i) {
    const bool fast = i % 997 > 980;
    tick = fast ? tick + 1 : (tick & ~255) + 256;
    samples.ticks.push_back(tick);
    const double wave = 700 * std::sin(i * 0.0523) + 300 * std::sin(i * 0.71);
    samples.values.push_back(static_cast<std::int32_t>(wave) * (fast ? 3 : 1));
  }
  const View view{0, static_cast<double>(tick), -2500, 2500};
  Screen fast_path, full_line;
  fast_path.window(view);
  full_line.window(view);
  plot_channel(fast_path.painter, samples, 0, 29999, 1.0, 12);
  std::vector<platform::Point> all;
  for (std::size_t i = 0; i < samples.ticks.size(); ++i)
    all.push_back({samples.ticks[i], samples.values[i]});
  full_line.painter.polyline(all, 12);
  EXPECT_EQ(fast_path.adapter.planes(), full_line.adapter.planes());
}

}  // namespace
}  // namespace qvr::display

namespace qvr::display {
namespace {

// A damaged record's range (no number, or far beyond any real signal) draws a bounded grid.
TEST(WaveformPlot, GridOfADamagedRangeEnds) {
  Screen s;
  const double nan = std::nan("");
  for (const View& v :
       {View{0, 7200, -1e30, 1e30}, View{0, 7200, nan, nan}, View{nan, nan, 0, 1}}) {
    (void)s.painter.set_viewport(kArea);
    (void)s.painter.set_window({0, -1, 7200, 1});
    draw_grid(s.painter, v, vertical_scale_for(v.y_top - v.y_bottom), 25, 7);
  }
  SUCCEED();
}

}  // namespace
}  // namespace qvr::display
