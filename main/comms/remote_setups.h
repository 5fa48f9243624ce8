// Remote setups: the Setups menu's "Main Channel" and "Sensor Channel" of a remote session.
//
// Both fetch the remote's setups data block ("H", then XMODEM into memory; a block of exactly
// 10 XMODEM blocks is kept for the rest of the session, so the remote is asked once), run
// their editor over it, and after "Activate" write the edits back into the block, send it
// ("E", then XMODEM, 10 blocks) when something was changed, and activate a setup (D6h and the
// setup number - 1, then a status refresh). Exit and Esc send nothing.
//
// The progress texts stand in a small window at rows 15 to 16, columns 50 to 70:
// "Requesting Setups Information...", "Interpreting Setups Information...",
// "Recompiling Setups Information...", "Activating remote setup...".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/comms/link_line.h"
#include "main/comms/setup_editor_context.h"
#include "main/comms/xmodem_link.h"
#include "main/ui/context.h"
#include "platform/printer_port.h"

namespace qvr::comms {

// Kept by the remote session: the setups block once it has been fetched whole (or sent).
struct SetupsCache {
  std::optional<std::vector<std::uint8_t>> block;

  bool valid() const { return block.has_value(); }
  // At the start of every remote session.
  void invalidate() { block.reset(); }
};

// What the setups items need from the remote session.
struct RemoteSetupsServices {
  ui::Context& ui;
  LinkLine& line;         // the open link
  XmodemLink& xmodem;     // XMODEM over the same line
  std::string unit_type;  // "431", "432" or "433"
  int& help_topic;
  int& active_setup;  // from the status record, 1 to 16; the main setups editor pages it
  platform::PrinterPort* printer = nullptr;   // LPT1
  std::function<void()> refresh_status = {};  // the session's status refresh
  // Told when an XMODEM reception succeeded (the session's inactivity deadline moves).
  std::function<void(double now_seconds)> on_transfer_success = {};
};

// "Main Channel" and "Sensor Channel" of the session's Setups menu.
void edit_main_setups(RemoteSetupsServices& services, SetupsCache& cache);
void edit_sensor_setups(RemoteSetupsServices& services, SetupsCache& cache);

inline constexpr const char* kRequestingSetups = "Requesting Setups Information...";
inline constexpr const char* kInterpretingSetups = "Interpreting Setups Information...";
inline constexpr const char* kRecompilingSetups = "Recompiling Setups Information...";
inline constexpr const char* kActivatingSetup = "Activating remote setup...";
inline constexpr const char* kSetupsDataInvalid = "Setups data invalid.";
inline constexpr const char* kSetupsDataNotSent = "Setups data not sent.";

// Seconds before the activate command (and then between its two bytes, and after them).
inline constexpr double kActivateLeadSeconds = 3.0;

}  // namespace qvr::comms
