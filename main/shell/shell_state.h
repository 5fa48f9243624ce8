// Everything the main loop's menu items work with. The shell makes one ShellState at
// start-up and hands it to every item's handler, so that the other subsystems plug into the
// menu without globals.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "main/database/location_manager.h"
#include "main/shell/config_file.h"
#include "main/shell/help_file.h"
#include "main/shell/status_line.h"
#include "main/ui/colours.h"
#include "main/ui/context.h"
#include "platform/console.h"
#include "platform/diskette.h"

namespace qvr::shell {

// How a display chooses its scale: automatically, or a fixed range.
struct ScaleChoice {
  bool automatic = true;
  float low = 0.0f;
  float high = 0.0f;
};

// Values set at start-up before anything else runs, and changed by the menu items.
struct RunState {
  std::string data_disk_drive = "A";
  std::string unit_type = "433";  // "431", "432" or "433" of the connected remote
  bool plot_data_valid = false;   // the plot cache holds the active location's plot data
  ScaleChoice trend_plot_scale{true, 0.0f, 400.0f};
  ScaleChoice event_display_scale{true, -400.0f, 400.0f};
  bool all_channels_shown = true;  // event display channel choice
  int channel_choice_mask = 15;    // A to D
  int graphics_mode = 9;
  int help_topic = 1;               // the page F1 shows; 0 = no help
  bool help_key_suspended = false;  // F1 is not served while a graphics display runs
  bool quit = false;                // set only by "Yes: Confirm"
};

// What the Events menu last handed to the event display: an event number, or -1 with the
// moment to search from.
struct EventRequest {
  int event_number = 0;
  std::int32_t search_day = 0;         // program day number
  std::int32_t search_hundredths = 0;  // since midnight
  bool operator==(const EventRequest&) const = default;
};

struct ShellState {
  // Services made before the shell runs; they outlive it.
  platform::Console& console;
  ui::Context& ui;
  database::LocationDatabase& database;
  platform::Diskette& diskette;
  StatusLine& status_line;

  // The program directory (the current directory): 433QVR.CNF, 433QVR.HLP, 433DAT, TEMP.$$$.
  std::filesystem::path program_directory;
  ui::ColourTable colours;              // the 16 colour roles (/B: the monochrome set)
  ConfigRecord config;                  // the live communication parameters
  HelpFile help;                        // the help text in memory, with the default frequency
  database::ActiveLocation active;      // blank when there is none
  database::DriveMap drives;            // drive letters to directories, the current drive
  database::FreeSpaceProbe free_space;  // free bytes of a drive (Disk Free Space)
  RunState run;
  EventRequest last_event_request;

  // Clears row 25 and writes the whole status line for the active location.
  void redraw_status_line() { status_line.redraw(active.name); }
  // Hooks the program sets when it wires the subsystems together (each may be empty):
  // the Locations "Select" screen, run when a choice needs an active location and there is
  // none; and the event display, which shows the requested event.
  std::function<void(ShellState&)> select_location = {};
  std::function<void(ShellState&, const EventRequest&)> show_event = {};
  // Set by the shell: draws the start-up screen, the menu bar and the status line again
  // (after a graphics display handed the screen back).
  std::function<void()> redraw_main_screen = {};
  // Set by the shell: the help viewer for the current topic (F1), unless F1 is suspended.
  std::function<void()> show_help = {};
};

}  // namespace qvr::shell
