// The harmonic analysis of the waveform in the event display ("T.h.d.").
//
// The window screen shows the waveform with two vertical lines enclosing one cycle at the
// chosen frequency: U and F choose 60 and 50 Hz, + and - step 0.1 Hz, the arrows move the
// window (digits set the speed), the mouse picks up a line and drops it (the left one moves
// the window, the right one sets the frequency), P prints, H shows help topic 6, X returns to
// the event display. "Analysis" computes harmonics 1 to 50 of the points in the window, draws
// them as a bar graph in per cent of the fundamental with the total, odd and even distortion
// and the four largest harmonics; T lists every harmonic, P prints, X goes back to the window
// screen. A record shorter than one cycle is analysed from its start at once.
//
// The frequency the screen leaves is the display's default frequency in memory.
#pragma once

#include <memory>
#include <optional>

#include "main/display/event_display.h"
#include "main/display/harmonic_analysis.h"
#include "main/display/harmonic_window.h"

namespace qvr::display {

inline constexpr int kHarmonicHelpTopic = 6;

enum class HarmonicView { Window, BarGraph, TextView };

// What tests can see of a running harmonic screen.
struct HarmonicStatus {
  HarmonicView view = HarmonicView::Window;
  HarmonicWindow window;
  // The pixel columns (screen) where the two lines are drawn, or none while not shown.
  std::optional<int> left_line_pixel;
  std::optional<int> right_line_pixel;
  int harmonics_computed = 0;
};

class HarmonicScreen {
 public:
  // Both references outlive the screen.
  HarmonicScreen(EventDisplayContext& context, const ShownWaveform& shown);
  ~HarmonicScreen();
  HarmonicScreen(const HarmonicScreen&) = delete;
  HarmonicScreen& operator=(const HarmonicScreen&) = delete;

  // The entry: the window screen, or for a record shorter than a cycle the analysis at once.
  void start();
  // One key of the common key reader (255: the left click the mouse recorded). False when
  // the key leaves the harmonic screen (back to the event display).
  bool handle_key(int key);
  // Reads and handles keys until the user leaves (or the input ends).
  void run_key_loop();

  HarmonicStatus status() const;
  // The last analysis (empty before the first "Analysis").
  const HarmonicAnalysis* analysis() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Runs the harmonic screen until the user goes back to the event display; called by the event
// display's "T.h.d." with its context.
void run_harmonic_screen(EventDisplayContext& context, const ShownWaveform& shown);

}  // namespace qvr::display
