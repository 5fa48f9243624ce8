// The analysis window of the harmonic screen: the left and right lines that enclose one cycle
// at the chosen frequency, and the rules that move them and change the frequency by keys and
// by the mouse. Pure rules: drawing the lines is the screen's.
//
// Positions are ticks. The left line L stays on a multiple of 256 ticks; the right one R lies
// one cycle after it (R - L is the window's width). Pixel positions are relative to the event
// plot area (x = pixel - 25) and map to ticks through the waveform view on screen.
#pragma once

#include "main/display/cursors.h"

namespace qvr::display {

inline constexpr int kHarmonicDefaultSpeed = 3;
// The right line can be dragged to between 112 and 160 waveform points after the left one.
inline constexpr double kShortestDraggedCycleTicks = 28672;
inline constexpr double kLongestDraggedCycleTicks = 40960;
inline constexpr double kSixtyHertzCycleTicks = 30720;
inline constexpr double kFiftyHertzCycleTicks = 36864;
inline constexpr int kLinePickUpPixels = 3;

enum class PickedLine { None, Left, Right };

struct HarmonicWindow {
  double left = 0;   // L, ticks
  double right = 0;  // R, ticks
  int frequency_tenths = 600;
  int speed = kHarmonicDefaultSpeed;
  PickedLine picked = PickedLine::None;

  double width() const { return right - left; }
  bool operator==(const HarmonicWindow&) const = default;
};

// The move of the arrow keys: (3 x speed - 1) x 256 ticks.
double key_move_ticks(int speed);

// True when the record holds fewer waveform points (last tick / 256, rounded) than a cycle at
// the frequency has: it is then analysed from its start without the window screen.
bool record_shorter_than_cycle(double last_tick, int frequency_tenths);

// The window the screen opens with: one cycle (at most the whole record) from the caller's
// LEFT value, moved back so that it ends within the record; the frequency that of the cycle.
HarmonicWindow opening_window(int frequency_tenths, double caller_left, double last_tick);

// "U" (60 Hz, when the record is longer than 30720 ticks) and "F" (50 Hz, when it holds at
// least 36864 ticks): the window takes that cycle, moved back to end within the record, and
// the speed goes back to 3. False when the record is too short (nothing changes).
bool set_sixty_hertz(HarmonicWindow& window, double last_tick);
bool set_fifty_hertz(HarmonicWindow& window, double last_tick);

// "+" (below 65.0 Hz) and "-" (above 45.0 Hz, and only while the window at the old frequency
// ends within the record): 0.1 Hz up or down, the right line one new cycle after the left one,
// rounded down to a multiple of 256 through the screen's pixels. False when nothing changes.
bool raise_frequency(HarmonicWindow& window, const PlotMapping& mapping);
bool lower_frequency(HarmonicWindow& window, double last_tick, const PlotMapping& mapping);

// The arrows: the window moves by the key move, left not past pixel 1 of the plot, right not
// past the last tick; the width stays.
void move_window_left(HarmonicWindow& window, const PlotMapping& mapping);
void move_window_right(HarmonicWindow& window, double last_tick);

// The line a click picks up: within 3 pixels of the left line's column, else of the right
// line's (columns relative to the plot area, as drawn).
PickedLine line_near(int left_column, int right_column, int click_column);

// Drops the picked-up line at a relative pixel column. The left line moves the window (at
// most to the column of last tick - width); the right line changes the width to between
// 28672 and 40960 ticks after L and sets the frequency of that cycle. The pick-up ends.
void drop_line(HarmonicWindow& window, int click_column, double last_tick,
               const PlotMapping& mapping);

}  // namespace qvr::display
