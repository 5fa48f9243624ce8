// Popups over the graphics displays: Screen Setup (which channels the event display draws and
// whether its scale is fixed), the read-only setup summary and sensor setup of an event, and
// the help pages shown over a graphics screen.
//
// Each popup saves the screen area it covers, draws itself, reads keys with the common key
// reader (a left click inside the popup becomes the key of the line or button under the
// pointer, a right click is Esc) and puts the area back when it closes. When the memory to
// save the area cannot be had, it beeps, says so on row 25 and returns Esc without showing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "main/output/graphics_screen.h"
#include "main/ui/colours.h"
#include "main/ui/context.h"

namespace qvr::output {

inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEsc = 27;
inline constexpr int kKeyViewEventSetup = 'S';

inline constexpr std::string_view kGetErrorText = "Error on GET (Graphics)                    ";
inline constexpr std::string_view kPutErrorText = "Error on PUT (Graphics)                    ";
inline constexpr std::string_view kHelpDisabledText = "Help disabled. Not enough RAM!";

// What every popup works with. The references outlive the call.
struct PopupIo {
  // The graphics screen the popup opens over: console (keys, mouse, speaker), painter,
  // colour roles and the status line.
  GraphicsScreen& screen;
  // The toolkit colours of the help window and alerts shown over the graphics.
  ui::ColourSet colour_set = ui::ColourSet::Colour;
  // Free memory in bytes; empty: what the system reports. Injected so that tests can make the
  // memory run out.
  std::function<std::optional<std::uint64_t>()> free_memory = {};
  // "P" in the read-only views: prints the screen as it stands. Empty: "P" does nothing.
  std::function<void()> print_screen = {};
};

// Bytes needed to save a screen area of width x height pixels.
std::uint64_t save_area_bytes(int width, int height);

// The event display's settings that Screen Setup edits.
struct ScreenSetupValues {
  bool overlaid_curves = false;
  int shown_channels = 0x0F;  // bit 0 = A ... bit 3 = D
  bool fixed_limits = false;
  float high_limit = 0.0f;
  float low_limit = 0.0f;
  bool operator==(const ScreenSetupValues&) const = default;
};

// Fixed limits are kept at least 0.1 apart: a low limit typed within 0.1 of the high limit (or
// above it) becomes high - 0.1, a high limit within 0.1 of the low limit (or below it) low + 0.1.
float corrected_low_limit(float low, float high);
float corrected_high_limit(float high, float low);

// Screen Setup for the event display (event_type: the type of the event on screen; the popup
// looks the same for every type, the caller decides what "View Event Setup" shows). Returns
// Enter, Esc, or kKeyViewEventSetup when the user chose "View Event Setup". Changes to values
// are made as the user types them; the caller keeps a copy when it wants to undo them.
int screen_setup_popup(PopupIo& io, int event_type, ScreenSetupValues& values);

// The setup summary of an event: the setup number and the 64-byte setup block in force.
// Returns after "X" or Esc (the key is returned); "P" prints.
int setup_summary_popup(PopupIo& io, int setup_number,
                        std::span<const std::uint8_t, 64> setup_block);

// The sensor setup of a sensor event: the sensor number (1 to 8) and its 12-byte sensor entry.
// Returns after "X" or Esc; "P" prints.
int sensor_setup_popup(PopupIo& io, int sensor_number,
                       std::span<const std::uint8_t, 12> sensor_entry);

// Shows the help pages of a topic over the graphics screen: saves the whole screen, runs
// show_help with a toolkit context whose windows appear over the picture, and puts the screen
// back. Without the memory to save the screen the alert "Help disabled. Not enough RAM!" is
// shown instead.
using HelpViewer = std::function<void(ui::Context& context, int topic)>;
void graphics_help(PopupIo& io, int topic, const HelpViewer& show_help);

}  // namespace qvr::output
