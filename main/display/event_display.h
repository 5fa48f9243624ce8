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

#include "main/database/location_manager.h"
#include "main/database/location_paths.h"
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

// Screens and services of other subsystems the display opens. Each may be left empty: the
// display then does what it does without them (the key does nothing, or, for printing, only
// the site text line is shown).
struct EventDisplayHooks {
  // Prints or saves the screen as it stands.
  std::function<void()> print_screen;
  // The harmonic analysis of the waveform shown, drawn in the channel's colour.
  std::function<void(int channel_colour)> harmonic_screen;
  // Shows a help topic over the graphics screen (saving and restoring it).
  std::function<void(int topic)> graphics_help;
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
  int& help_topic;                  // the page F1 shows; the display sets it
  int& default_frequency_tenths;    // 450..650; the harmonic screen may change it
  EventDisplayHooks hooks;
};

// Runs the display until the user leaves it. Leaves the screen in text mode unless started
// from a trend plot (which redraws its own graphics screen).
void run_event_display(EventDisplayContext& context, const EventRequest& request);

}  // namespace qvr::display
