/*
 * Checks the scaling arithmetic in both directions against fixed numbers. The way back is tested
 * with a viewport written out by hand, equal to the one expected for 1900 x 1080 in Integer mode,
 * so it does not depend on fit_viewport().
 */
#include "platform/window_viewport.h"

#include <gtest/gtest.h>

namespace qvr::platform {
namespace {

TEST(FitViewport, KeepsTheAspectAndCentres) {
  struct Case {
    int width, height;
    ScaleMode mode;
    Viewport expected;
  };
  // 1900 x 1080 in Linear mode is limited by its width: 1900 * 350 / 640 = 1039.06 rounds to 1039,
  // and half of the 41 rows left over puts the top at 20.
  const Case cases[] = {
      {640, 350, ScaleMode::Integer, {0, 0, 640, 350}},
      {1280, 700, ScaleMode::Integer, {0, 0, 1280, 700}},
      {1920, 1080, ScaleMode::Integer, {0, 15, 1920, 1050}},
      {1900, 1080, ScaleMode::Integer, {310, 190, 1280, 700}},  // two whole times
      {1900, 1080, ScaleMode::Linear, {0, 20, 1900, 1039}},
      {1000, 1000, ScaleMode::Linear, {0, 226, 1000, 547}},
      {2000, 700, ScaleMode::Linear, {360, 0, 1280, 700}},
      {320, 400, ScaleMode::Integer, {0, 112, 320, 175}},  // smaller than the screen
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_viewport(c.width, c.height, c.mode), c.expected) << c.width << "x" << c.height;
  }
}

TEST(WindowToScreen, UndoesScalingBordersAndPixelDensity) {
  const Viewport area{310, 190, 1280, 700};  // 1900 x 1080, twice the screen
  struct Case {
    int wx, wy;
    ScreenPoint expected;
  };
  // Each screen pixel is two wide here, so 310 and 311 share column 0. (0, 0) and (1899, 1079) lie
  // on the borders and clamp to the corners.
  const Case cases[] = {
      {310, 190, {0, 0}}, {311, 191, {0, 0}},       {312, 192, {1, 1}},     {1589, 889, {639, 349}},
      {0, 0, {0, 0}},     {1899, 1079, {639, 349}}, {950, 540, {320, 175}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_to_screen(c.wx, c.wy, 1900, 1080, 1900, 1080, area), c.expected)
        << c.wx << "," << c.wy;
  }
  // A high-density display: window coordinates are half the output pixels.
  EXPECT_EQ(window_to_screen(475, 270, 950, 540, 1900, 1080, area), (ScreenPoint{320, 175}));
  EXPECT_EQ(window_to_screen(155, 95, 950, 540, 1900, 1080, area), (ScreenPoint{0, 0}));
}

}  // namespace
}  // namespace qvr::platform
