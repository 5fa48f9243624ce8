// The event display: the events of the active location one at a time on the graphics screen.
// A waveform event is drawn as curves of its samples; every other event as its description.
// The user steps through the location (F, R), jumps to an event number (E), opens the display
// setup (S), prints (P), opens the harmonic screen (T), zooms and measures with cursors (Z,
// arrows, mouse), asks for help (H) and leaves (X).
//
// The shell calls run_event_display from Events -> View By Number / View By Date And Time,
// and the trend plots call it with a start record. It returns when the user leaves, or at
// once when the first load finds nothing to show.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "main/database/index_file.h"
#include "main/database/location_manager.h"
#include "main/database/location_paths.h"
#include "main/display/display_scales.h"
#include "main/display/sample_decoder.h"
#include "main/output/graphics_screen.h"
#include "main/output/popups.h"
#include "main/ui/colours.h"
#include "platform/console.h"

namespace qvr::display {

// Which event to open.
struct EventRequest {
  // An event number (1 and above; 0 or less means the last event), or kSearchByDate to show
  // the last event not later than search_day / search_hundredths.
  int event_number = 0;
  std::int32_t search_day = 0;         // program day number (1 January 1980 = 1)
  std::int32_t search_hundredths = 0;  // since midnight
  // Set by the trend plots: the 1-based index file record + 1 of the event to start at
  // (record index + 2 of the plot's 0-based index). 0: not from a trend plot.
  int start_record = 0;

  static constexpr int kSearchByDate = -1;

  static EventRequest by_number(int number) { return {number, 0, 0, 0}; }
  static EventRequest by_moment(std::int32_t day, std::int32_t hundredths) {
    return {kSearchByDate, day, hundredths, 0};
  }
  static EventRequest from_plot(int start_record) { return {0, 0, 0, start_record}; }
  bool operator==(const EventRequest&) const = default;
};

// The display settings the Screen Setup popup edits (overlaid curves, shown channels, fixed
// limits); they live for the whole run and are kept across events and across calls.
using EventDisplaySettings = output::ScreenSetupValues;

// What the harmonic analysis gets of the waveform on screen.
struct ShownWaveform {
  const database::IndexRecord& record;
  const DecodedSamples& samples;
  YRange y_range;          // the loaded y range of the record
  double cursor_left = 0;  // the LEFT cursor value the analysis window starts from
  int channel_colour = 0;
  const std::string& rms_summary_text;
  output::GraphicsScreen& screen;  // the screen it is drawn on, with its cursor images
  const std::string& site_text;    // the event's site text (42 characters)
  // Clears the graph area and draws the whole record again as the display shows it at zoom
  // level 0: grid, scale line and curve.
  std::function<void()> redraw_record;
};

// Screens and services of other subsystems the display opens. Each may be left empty: the
// display then does what it does without them (the key does nothing, or, for printing, only
// the site text line is shown).
struct EventDisplayHooks {
  // Prints or saves the screen as it stands.
  std::function<void()> print_screen;
  // The harmonic analysis of the waveform shown.
  std::function<void(const ShownWaveform&)> harmonic_screen;
  // The help viewer for a topic, drawn over the graphics screen (which the display saves and
  // puts back around it).
  output::HelpViewer show_help;
  // Redraws the main text screen (menu bar and status line) after the display has switched
  // back to text mode.
  std::function<void()> redraw_main_screen;
};

// Everything the display works with. The references outlive the call.
struct EventDisplayContext {
  platform::Console& console;  // screen, keys and mouse, clock, speaker
  const ui::ColourTable& colours;
  database::LocationPaths paths;
  database::ActiveLocation active;  // name, site ID, last event number
  EventDisplaySettings& settings;
  int& help_topic;                // the page F1 shows; the display sets it
  int& default_frequency_tenths;  // 450..650; the harmonic screen may change it
  EventDisplayHooks hooks;
};

// What tests and benchmarks can see of a running display.
struct EventDisplayStatus {
  int last_result = 0;     // type of the last load, or a negative loader result
  int current_record = 0;  // 1-based index file record
  int current_event_number = 0;
  int last_event_number = 0;
  int current_channel = 'A';
  int channels_drawn = 0;             // curves drawn at the last redraw
  View view;                          // the current zoom level's view (x in ticks)
  double vertical_scale = 0;          // units per division of the first channel
  double horizontal_scale = 0;        // microseconds per division
  double current_ratio = 1;           // current-to-voltage ratio of overlaid curves
  double current_vertical_scale = 0;  // units per division of overlaid current channels
  int zoom_level = 0;
  bool cursors_shown = false;
};

// The display as a set of steps, for the key loop below and for tests and benchmarks that
// drive it key by key.
class EventDisplay {
 public:
  explicit EventDisplay(EventDisplayContext& context);
  ~EventDisplay();
  EventDisplay(const EventDisplay&) = delete;
  EventDisplay& operator=(const EventDisplay&) = delete;

  // Opens the graphics screen and loads the requested event. False when nothing can be
  // shown (after the "Sorry" message when the date search found no event); the display must
  // then be left.
  bool start(const EventRequest& request);
  // Acts on one key of the common key reader (255: the left click the mouse recorded).
  // False when the key leaves the display.
  bool handle_key(int key);
  // What every pass of the key loop does before it looks for a key: an active rubber band
  // follows the pointer.
  void track_pointer();
  // Reads and handles keys until the user leaves (or the input ends).
  void run_key_loop();
  // Clears the screen and goes back to the text screen (not after a start from a trend plot).
  void leave();

  // Draws the current zoom level again: grid, scale line, curves.
  void redraw_view();
  EventDisplayStatus status() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Runs the display until the user leaves it. Leaves the screen in text mode unless started
// from a trend plot (which redraws its own graphics screen).
void run_event_display(EventDisplayContext& context, const EventRequest& request);

}  // namespace qvr::display
