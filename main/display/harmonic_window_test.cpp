// The analysis window's rules: the opening window, 60 and 50 Hz, 0.1 Hz steps and their
// limits, the arrows and the lines dropped with the mouse.
#include "main/display/harmonic_window.h"

#include <gtest/gtest.h>

#include <cmath>

#include "main/display/harmonic_analysis.h"

namespace qvr::display {
namespace {

// Six cycles at 60 Hz on the 590-pixel plot: 312.4 ticks a pixel.
constexpr double kLastTick = 6 * 30720;
const PlotMapping kMapping{ZoomBox{0, -200, kLastTick, 200}};

TEST(HarmonicWindow, OpeningWindowOfOneCycleEndsWithinTheRecord) {
  struct Case {
    int tenths;
    double caller_left, last_tick;
    double left, right;
    int frequency;
  } cases[] = {
      {600, 0, kLastTick, 0, 30720, 600},
      {600, 1000, kLastTick, 768, 768 + 30720, 600},                 // cut to a multiple of 256
      {600, kLastTick - 100, kLastTick, 5 * 30720, kLastTick, 600},  // moved back
      {500, 40000, kLastTick, 39936, 39936 + 36864, 500},
      // 59.9 Hz over a record of exactly 120 points: the cycle is the record, read as 60.0 Hz.
      {599, 0, 30720, 0, 30720, 600},
      // 65.0 Hz over 110 points (28160 ticks): 65.45 Hz is held at 65.0.
      {650, 0, 28160, 0, 28160, 650},
  };
  for (const Case& c : cases) {
    const HarmonicWindow w = opening_window(c.tenths, c.caller_left, c.last_tick);
    EXPECT_DOUBLE_EQ(w.left, c.left) << c.tenths << " " << c.caller_left;
    EXPECT_NEAR(w.right, c.right, 1e-6) << c.tenths << " " << c.caller_left;
    EXPECT_EQ(w.frequency_tenths, c.frequency) << c.tenths << " " << c.caller_left;
    EXPECT_EQ(w.speed, 3);
  }
}

TEST(HarmonicWindow, RecordsShorterThanACycleAreAnalysedAtOnce) {
  struct Case {
    double last_tick;
    int tenths;
    bool shorter;
  } cases[] = {{119 * 256, 600, true},    {119.4 * 256, 600, true}, {119.5 * 256, 600, false},
               {120 * 256, 600, false},   {143 * 256, 500, true},   {144 * 256, 500, false},
               {109.6 * 256, 650, false}, {159 * 256, 450, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(record_shorter_than_cycle(c.last_tick, c.tenths), c.shorter)
        << c.last_tick << " " << c.tenths;
  }
}

TEST(HarmonicWindow, SixtyAndFiftyHertzNeedTheirCycle) {
  HarmonicWindow w = opening_window(500, 0, 36864);
  w.speed = 7;
  EXPECT_TRUE(set_sixty_hertz(w, 36864));
  EXPECT_EQ(w, (HarmonicWindow{0, 30720, 600, 3, PickedLine::None}));
  EXPECT_TRUE(set_fifty_hertz(w, 36864));
  EXPECT_EQ(w, (HarmonicWindow{0, 36864, 500, 3, PickedLine::None}));
  EXPECT_FALSE(set_fifty_hertz(w, 36863));
  EXPECT_FALSE(set_sixty_hertz(w, 30720));  // must be more than one 60 Hz cycle
  EXPECT_TRUE(set_sixty_hertz(w, 30721));

  // The window moves back to end within the record.
  HarmonicWindow late{kLastTick - 30720, kLastTick, 600, 3, PickedLine::None};
  EXPECT_TRUE(set_fifty_hertz(late, kLastTick));
  EXPECT_DOUBLE_EQ(late.left, kLastTick - 36864);
  EXPECT_DOUBLE_EQ(late.right, kLastTick);
}

TEST(HarmonicWindow, TenthStepsStopAtSixtyFiveAndFortyFive) {
  HarmonicWindow w = opening_window(600, 0, kLastTick);
  int steps = 0;
  while (raise_frequency(w, kMapping)) ++steps;
  EXPECT_EQ(steps, 50);
  EXPECT_EQ(w.frequency_tenths, 650);
  // One 65 Hz cycle (28357 ticks) lies on pixel 91, which stands for 28477 ticks: rounded
  // down to a multiple of 256.
  EXPECT_DOUBLE_EQ(w.right, 28416);
  steps = 0;
  while (lower_frequency(w, kLastTick, kMapping)) ++steps;
  EXPECT_EQ(steps, 200);
  EXPECT_EQ(w.frequency_tenths, 450);
  EXPECT_DOUBLE_EQ(w.right, 40960);
  EXPECT_DOUBLE_EQ(w.left, 0);
}

TEST(HarmonicWindow, LoweringStopsWhenTheWindowWouldPassTheRecord) {
  // The window ends at the record's last tick: 59.9 Hz would need more.
  HarmonicWindow w{kLastTick - 30720, kLastTick, 600, 3, PickedLine::None};
  EXPECT_TRUE(lower_frequency(w, kLastTick, kMapping));  // the window at 60.0 Hz still fits
  EXPECT_EQ(w.frequency_tenths, 599);
  EXPECT_FALSE(lower_frequency(w, kLastTick, kMapping));  // at 59.9 Hz it does not
  EXPECT_EQ(w.frequency_tenths, 599);
}

TEST(HarmonicWindow, ArrowsMoveByTheSpeedWithinTheRecord) {
  EXPECT_EQ(key_move_ticks(1), 512);
  EXPECT_EQ(key_move_ticks(3), 2048);
  EXPECT_EQ(key_move_ticks(9), 6656);

  HarmonicWindow w{4096, 4096 + 30720, 600, 3, PickedLine::None};
  move_window_left(w, kMapping);
  EXPECT_DOUBLE_EQ(w.left, 2048);
  move_window_left(w, kMapping);
  // Not past pixel 1 (312 ticks), rounded down.
  EXPECT_DOUBLE_EQ(w.left, 256);
  move_window_left(w, kMapping);
  EXPECT_DOUBLE_EQ(w.left, 256);
  EXPECT_DOUBLE_EQ(w.width(), 30720);

  w.speed = 9;
  for (int i = 0; i < 40; ++i) move_window_right(w, kLastTick);
  EXPECT_DOUBLE_EQ(w.right, kLastTick);
  EXPECT_DOUBLE_EQ(w.width(), 30720);

  // A width that is no multiple of 256 (59.9 Hz): the left line stays on the grid.
  HarmonicWindow odd{0, 30720 + 100, 599, 9, PickedLine::None};
  for (int i = 0; i < 40; ++i) move_window_right(odd, kLastTick);
  EXPECT_EQ(std::fmod(odd.left, 256), 0);
  EXPECT_LE(odd.right, kLastTick);
  EXPECT_DOUBLE_EQ(odd.width(), 30820);
}

TEST(HarmonicWindow, LinesPickedUpWithinThreePixels) {
  struct Case {
    int click;
    PickedLine line;
  } cases[] = {{97, PickedLine::Left},   {100, PickedLine::Left}, {103, PickedLine::Left},
               {104, PickedLine::None},  {196, PickedLine::None}, {197, PickedLine::Right},
               {203, PickedLine::Right}, {204, PickedLine::None}};
  for (const Case& c : cases) EXPECT_EQ(line_near(100, 200, c.click), c.line) << c.click;
  EXPECT_EQ(line_near(100, 102, 102), PickedLine::Left);  // lines close together: the left one
}

TEST(HarmonicWindow, DroppedLeftLineMovesTheWindow) {
  HarmonicWindow w{0, 30720, 600, 3, PickedLine::Left};
  drop_line(w, 200, kLastTick, kMapping);  // pixel 200: 62484 ticks
  EXPECT_DOUBLE_EQ(w.left, 62464);
  EXPECT_DOUBLE_EQ(w.right, 62464 + 30720);
  EXPECT_EQ(w.picked, PickedLine::None);

  w.picked = PickedLine::Left;
  drop_line(w, 589, kLastTick, kMapping);  // at most the pixel of last tick - width
  EXPECT_LE(w.right, kLastTick + 312);
  EXPECT_GE(w.left, kLastTick - 30720 - 512);

  w.picked = PickedLine::Left;
  drop_line(w, -20, kLastTick, kMapping);
  EXPECT_DOUBLE_EQ(w.left, 0);
}

TEST(HarmonicWindow, DroppedRightLineSetsTheFrequencyWithinItsLimits) {
  struct Case {
    int click;
    int frequency;
  } cases[] = {
      {100, 590},  // pixel 100 stands for 31293 ticks: 31232 after L, 59.0 Hz
      {10, 643},   // held at the pixel of L + 28672 (92, 28790 ticks): 28672, 64.3 Hz
      {500, 450},  // held at the pixel of L + 40960 (131, 40994 ticks): 40960, 45.0 Hz
  };
  for (const Case& c : cases) {
    HarmonicWindow w{0, 30720, 600, 3, PickedLine::Right};
    drop_line(w, c.click, kLastTick, kMapping);
    EXPECT_EQ(w.frequency_tenths, c.frequency) << c.click << " width " << w.width();
    EXPECT_EQ(std::fmod(w.right, 256), 0);
    EXPECT_GE(w.width(), 28672 - 312) << c.click;
    EXPECT_LE(w.width(), 40960 + 312) << c.click;
    EXPECT_EQ(w.picked, PickedLine::None);
  }
}

}  // namespace
}  // namespace qvr::display
