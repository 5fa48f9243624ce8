// A trend plot view: one quantity of the active location over a time window on the graphics
// screen. The RMS/Impulse Plot shows a channel's RMS level with its limits in the upper pane
// and its impulse peaks in the lower one; the Frequency Plot the line frequency; the Sensor
// Plot one sensor's value. The user zooms into time windows with two cursors (or a rubber
// band), steps to the next channel, opens the first event of the window in the event
// display, changes the scale, prints, gets help and leaves.
//
// Screen: title on row 1, the button bar on row 2, the plot's title and the window's dates
// and times on row 3, units on rows 4 and 14, value labels in columns 1 to 8, the plot in the
// inner box (68, 44)-(614, 318), the division label or the cursor times on row 24 and the
// location name on row 25.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "main/database/plot_cache.h"
#include "main/display/zoom_stack.h"
#include "main/output/popups.h"
#include "main/output/scale_setup_popup.h"
#include "main/plots/plot_loader.h"
#include "main/ui/colours.h"
#include "platform/console.h"

namespace qvr::plots {

inline constexpr int kTrendPlotHelpTopic = 8;
inline constexpr std::string_view kTrendButtonBar =
    "|  View 1:st ev. |  Next channel |  Setup |  Print |  Zoom | eXit | Help |";
inline constexpr std::string_view kNoEventsBetweenCursors =
    "No displayable events between cursors.    ";
inline constexpr std::string_view kNoEventsInWindow = "No displayable events in this window.     ";

// The key of a left click on the button bar at a text column, or 0 between the buttons.
int trend_button_key(int column);

// What a plot keeps between its views of one Summaries choice: after "View 1:st ev." the
// next view starts at the window that was shown.
struct TrendPlotState {
  PlotChoice choice = PlotChoice::RmsImpulse;
  int channel = 0;          // character code of the channel or sensor; 0 for frequency
  int date0 = 0;            // date of plot record 0
  bool started = false;     // level 0 has been set
  display::ZoomStack zoom;  // x in hundredths since midnight of date0
  bool cursors_shown = false;
  double left_x = 0;
  double right_x = 0;
  bool left_active = true;
  int speed = 3;
  int first_index = 0;  // plot records of the current window
  int last_index = -1;
  int view_record = 0;  // set by "View 1:st ev.": the record index + 2
};

struct TrendPlotHooks {
  // Prints or saves the screen as it stands.
  std::function<void()> print_screen;
  // The help viewer for a topic, drawn over the graphics screen.
  output::HelpViewer show_help;
  // Around help the cache is closed, and opened again afterwards with its identity tested.
  std::function<void()> close_cache;
  std::function<void()> reopen_cache;
};

struct TrendPlotContext {
  platform::Console& console;
  const ui::ColourTable& colours;
  database::PlotCache& cache;
  int record_count = 0;            // plot records in the cache
  std::string location_name;       // 42 characters
  PlotDataSummary summary;         // the masks of the location
  output::PlotScaleValues& scale;  // the Scale Setup values of the run
  int& help_topic;
  TrendPlotHooks hooks;
};

// What tests and benchmarks can see of a view.
struct TrendPlotStatus {
  display::ZoomBox window;  // the current level's window (y of the drawn pane)
  int zoom_level = 0;
  int channel = 0;
  bool cursors_shown = false;
  double left_x = 0;
  double right_x = 0;
  bool left_active = true;
  int speed = 3;
  int first_index = 0;
  int last_index = -1;
  double division_length = 0;
  bool last_segment_dotted = false;
  int redraws = 0;
  bool band_active = false;
};

// The results of one view.
inline constexpr int kPlotLeft = 0;
inline constexpr int kPlotViewEvent = -1;

class TrendPlot {
 public:
  TrendPlot(TrendPlotContext& context, TrendPlotState& state);
  ~TrendPlot();
  TrendPlot(const TrendPlot&) = delete;
  TrendPlot& operator=(const TrendPlot&) = delete;

  // Opens the plot screen and draws it (level 0 is set on the first view of a choice).
  // False when there is nothing to plot.
  bool start();
  // Acts on one key of the common key reader (255: a left click). Returns 1 to go on, or
  // kPlotLeft / kPlotViewEvent when the view ends.
  int handle_key(int key);
  // Every pass of the key loop: an active rubber band follows the pointer.
  void track_pointer();
  // Reads keys until the view ends; returns kPlotLeft or kPlotViewEvent.
  int run_key_loop();
  // Draws the current window again.
  void redraw();
  TrendPlotStatus status() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs one view: kPlotViewEvent leaves the event to view in state.view_record.
int run_trend_plot(TrendPlotContext& context, TrendPlotState& state);

}  // namespace qvr::plots
