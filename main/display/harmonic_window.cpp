/*
 * Moves two lines one cycle apart along a waveform record. Opening, the fixed 60 and 50 Hz cycles,
 * the arrows and a dropped left line put left on the 256-tick grid and derive right from it, so
 * right may lie off the grid. The tenth steps and a dropped right line keep left and round right
 * down instead. line_near only reports a line; picked has to hold it before drop_line moves
 * anything.
 */
#include "main/display/harmonic_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "main/display/harmonic_analysis.h"

namespace qvr::display {

namespace {

constexpr double kPoint = kTicksPerPoint;

// A tick cut toward zero to a multiple of 256; never left of the record's start.
double cut_to_point(double ticks) {
  // An infinite tick would pass through the rounding unchanged, so it becomes the record's start.
  if (!std::isfinite(ticks)) return 0;
  return std::max(0.0, std::trunc(ticks / kPoint) * kPoint);
}

// A tick rounded down to a multiple of 256; never left of the record's start.
double floor_to_point(double ticks) {
  if (!std::isfinite(ticks)) return 0;
  return std::max(0.0, std::floor(ticks / kPoint) * kPoint);
}

// The tick at the pixel column of a tick: where the screen can put it.
double through_pixels(double ticks, const PlotMapping& mapping) {
  return mapping.x_value(mapping.x_pixel(ticks));
}

// The window of one cycle of `cycle` ticks from `left`, moved back to end within the record.
void place_cycle(HarmonicWindow& window, double left, double cycle, double last_tick) {
  // Right ends within the record as long as cycle is at most last_tick, which the callers ensure.
  // With left 184220, last_tick 184320 and cycle 30720, left becomes 153600.
  window.left = cut_to_point(std::min(left, last_tick - cycle));
  window.right = window.left + cycle;
}

bool set_cycle(HarmonicWindow& window, int tenths, double cycle, double last_tick) {
  window.frequency_tenths = tenths;
  place_cycle(window, window.left, cycle, last_tick);
  window.speed = kHarmonicDefaultSpeed;
  return true;
}

// The right line one cycle at the window's frequency after the left one.
void place_right_line(HarmonicWindow& window, const PlotMapping& mapping) {
  // In a view of 312.4 ticks a pixel, a 65.0 Hz cycle from 0 (28357 ticks) falls on pixel 91,
  // which stands for 28477, and right becomes 28416.
  window.right =
      floor_to_point(through_pixels(window.left + cycle_ticks(window.frequency_tenths), mapping));
}

}  // namespace

double key_move_ticks(int speed) { return (3.0 * speed - 1.0) * kPoint; }

bool record_shorter_than_cycle(double last_tick, int frequency_tenths) {
  // Rounding to whole points lets 119.5 points pass for the 120 of a 60.0 Hz cycle, while 119.4
  // fall short.
  return std::round(last_tick / kPoint) < points_per_cycle(frequency_tenths);
}

HarmonicWindow opening_window(int frequency_tenths, double caller_left, double last_tick) {
  HarmonicWindow window;
  const double cycle = std::min(cycle_ticks(frequency_tenths), last_tick);
  window.frequency_tenths = frequency_tenths_for_cycle(cycle);
  place_cycle(window, caller_left, cycle, last_tick);
  window.speed = kHarmonicDefaultSpeed;
  return window;
}

bool set_sixty_hertz(HarmonicWindow& window, double last_tick) {
  if (!(last_tick > kSixtyHertzCycleTicks)) return false;
  return set_cycle(window, 600, kSixtyHertzCycleTicks, last_tick);
}

bool set_fifty_hertz(HarmonicWindow& window, double last_tick) {
  if (!(last_tick >= kFiftyHertzCycleTicks)) return false;
  return set_cycle(window, 500, kFiftyHertzCycleTicks, last_tick);
}

bool raise_frequency(HarmonicWindow& window, const PlotMapping& mapping) {
  if (window.frequency_tenths >= kHighestFrequencyTenths) return false;
  ++window.frequency_tenths;
  place_right_line(window, mapping);
  return true;
}

bool lower_frequency(HarmonicWindow& window, double last_tick, const PlotMapping& mapping) {
  if (window.frequency_tenths <= kLowestFrequencyTenths) return false;
  // The test uses the frequency before the step: at 60.0 Hz with right on the last tick, the step
  // to 59.9 passes and the next one is refused.
  if (window.left + cycle_ticks(window.frequency_tenths) > last_tick) return false;
  --window.frequency_tenths;
  place_right_line(window, mapping);
  return true;
}

void move_window_left(HarmonicWindow& window, const PlotMapping& mapping) {
  const double width = window.width();
  window.left =
      floor_to_point(std::max(window.left - key_move_ticks(window.speed), mapping.x_value(1)));
  window.right = window.left + width;
}

void move_window_right(HarmonicWindow& window, double last_tick) {
  const double width = window.width();
  const double right = std::min(window.right + key_move_ticks(window.speed), last_tick);
  // Right is rebuilt from the floored left, which keeps the width: 30820 ticks against a last tick
  // of 184320 give 153500, floored to 153344, and right 184164.
  window.left = floor_to_point(right - width);
  window.right = window.left + width;
}

PickedLine line_near(int left_column, int right_column, int click_column) {
  if (std::abs(click_column - left_column) <= kLinePickUpPixels) return PickedLine::Left;
  if (std::abs(click_column - right_column) <= kLinePickUpPixels) return PickedLine::Right;
  return PickedLine::None;
}

void drop_line(HarmonicWindow& window, int click_column, double last_tick,
               const PlotMapping& mapping) {
  const int column = std::clamp(click_column, 0, mapping.last_x());
  if (window.picked == PickedLine::Left) {
    const double width = window.width();
    const int furthest = mapping.x_pixel(last_tick - width);
    window.left = floor_to_point(mapping.x_value(std::min(column, furthest)));
    window.right = window.left + width;
  } else if (window.picked == PickedLine::Right) {
    const int nearest = mapping.x_pixel(window.left + kShortestDraggedCycleTicks);
    const int furthest = mapping.x_pixel(window.left + kLongestDraggedCycleTicks);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    window.right =
        floor_to_point(mapping.x_value(std::clamp(column, nearest, std::max(nearest, furthest))));
    // The width already includes the new right here: 31232 ticks give 59.0 Hz.
    window.frequency_tenths = frequency_tenths_for_cycle(window.width());
  }
  window.picked = PickedLine::None;
}

}  // namespace qvr::display
