// The remote session: what the user sees and does while a link to an analyzer is up.
//
// A session starts after a successful link: the first status fetch replaces the link window
// with the status window, the session's own menu bar (Events, Setups, Hang-up) takes row 1
// and row 25 reads "Communications Link Active." beside the session clock. Each menu choice
// runs to completion: event transfers from the remote's memory or disk into TEMP.$$$ by
// XMODEM, the reset of the remote's memory, the change of its auto transfer mode, its setups,
// its clock and its site I.D. The session ends with "Hang-up" "Yes: Confirm", or on a modem
// link after 295 seconds without a choice (a one-second warning comes 30 seconds before);
// the link is then released ("X" and the port closed).
//
// The caller converts the transfer file into a location afterwards when the session reports
// that a transfer succeeded.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "main/comms/link_setup.h"
#include "main/comms/remote_protocol.h"
#include "main/comms/remote_session_status.h"
#include "main/comms/remote_setups.h"
#include "main/comms/xmodem_link.h"
#include "main/database/file_store.h"
#include "main/shell/config_file.h"
#include "main/ui/context.h"
#include "main/ui/menu_bar.h"

namespace qvr::comms {

class RemoteSession;

// The remote setups screens behind Setups "Main Channel" and "Sensor Channel".
enum class SetupsItem { MainChannel, SensorChannel };

// What a session needs from the running program. Hooks may be left empty.
struct SessionServices {
  ui::Context& ui;
  const platform::Clock& clock;
  std::filesystem::path program_directory;  // TEMP.$$$ and the initialization files
  PortOpener open_port;
  database::FreeSpaceProbe free_space = {};  // unset: the drive's own free bytes
  int* help_topic = nullptr;                 // 3 while the session menu waits
  // The status-line clock: counts the session's time from the link on, and shows the time
  // of day again when the session ends.
  std::function<void()> start_session_clock = {};
  std::function<void()> stop_session_clock = {};
  // Writes row 25 as the session has it (set by the session itself when empty).
  std::function<void()> draw_session_status_line = {};
  platform::PrinterPort* printer = nullptr;  // LPT1, for the setups print-out
};

// What outlives a session: the link (the 432 unit flag of an earlier identification decides
// a later direct link's rate) and a pending first Ctrl-X of an XMODEM transfer.
struct RemoteRunState {
  LinkState link;
  CtrlXState ctrl_x;
  SetupsCache setups;  // the remote setups, fetched once per session
};

enum class SessionEnd { NoSession, HungUp, TimedOut, Closed };

struct SessionOutcome {
  SessionEnd end = SessionEnd::NoSession;
  bool transferred_data = false;  // TEMP.$$$ holds a successful event transfer
};

// Establishes the link of the given kind, runs the session, releases the link.
SessionOutcome run_remote_session(const SessionServices& services,
                                  const shell::ConfigRecord& config, LinkKind kind,
                                  RemoteRunState& run);

// The session while it runs, for the screens it opens (setups, clock, site I.D.).
class RemoteSession {
 public:
  RemoteSession(const SessionServices& services, const shell::ConfigRecord& config,
                RemoteRunState& run);
  ~RemoteSession();
  RemoteSession(const RemoteSession&) = delete;
  RemoteSession& operator=(const RemoteSession&) = delete;

  // Session start after the link: false when the first status fetch failed (the link is then
  // released).
  bool start();
  // The menu loop until the session ends; then the end of the session.
  SessionEnd run();

  ui::Context& ui() { return services_.ui; }
  LinkLine& line() { return *run_.link.line; }
  LinkState& link() { return run_.link; }
  const std::string& unit_type() const { return run_.link.unit_type; }
  int active_setup() const { return status_.status.active_setup; }
  bool transferred_data() const { return run_.link.transferred_data; }
  double inactivity_deadline() const { return deadline_; }

  // Fetches the status again and shows it; the old values stay when the fetch fails.
  bool refresh_status();

  // The menu items, each run to completion.
  void transfer_events(bool from_disk);
  void delete_all_events();
  void change_auto_transfer_mode();
  void edit_setups(SetupsItem item);

 private:
  void dispatch(const ui::MenuChoice& choice);
  // The alert for a 432-only item on another unit; true when the item may run.
  bool only_432();
  void end_session(SessionEnd end);
  double now() const { return services_.clock.seconds(); }
  void draw_status_line();
  int link_baud() const;

  const SessionServices& services_;
  const shell::ConfigRecord& config_;
  RemoteRunState& run_;
  std::unique_ptr<ui::MenuBar> bar_;
  std::unique_ptr<RemoteStatusWindow> status_window_;
  RemoteStatus status_;
  double deadline_ = 0;
  bool running_ = false;
  bool ended_ = false;
  SessionEnd last_end_ = SessionEnd::Closed;
};

// The session menus with their hot letters; item numbers count separators.
std::vector<ui::Menu> session_menus();

inline constexpr int kSessionHelpTopic = 3;
inline constexpr double kInactivitySeconds = 295.0;
inline constexpr double kAfterTransferSeconds = 290.0;
inline constexpr double kTimeoutWarningSeconds = 30.0;

namespace session_menu {
inline constexpr int kEvents = 1;
inline constexpr int kSetups = 2;
inline constexpr int kHangUp = 3;
inline constexpr int kTransferFromMemory = 1;
inline constexpr int kTransferFromDisk = 2;
inline constexpr int kDeleteAllEvents = 4;
inline constexpr int kChangeAutoTransfer = 5;
inline constexpr int kMainChannel = 1;
inline constexpr int kSensorChannel = 2;
inline constexpr int kChangeSiteId = 4;
inline constexpr int kSetClock = 5;
inline constexpr int kYesConfirm = 1;
inline constexpr int kNoCancel = 2;
}  // namespace session_menu

namespace session_text {
inline constexpr std::string_view kLinkActive = "Communications Link Active.";
inline constexpr std::string_view kOnly432 = "Option available only with 432 Analyzers!";
inline constexpr std::string_view kTimeoutWarning = "Timeout in 30 seconds...";
inline constexpr std::string_view kTimedOut = "Timeout: modem link terminated!";
inline constexpr std::string_view kDataWillBeLost =
    "WARNING:  PREVIOUSLY TRANSFERED|DATA WILL BE LOST !!!";
inline constexpr std::string_view kAbort = "ABORT";
inline constexpr std::string_view kGetNewData = "GET NEW DATA";
inline constexpr std::string_view kRequesting = "Requesting Transfer Information...";
inline constexpr std::string_view kUnableToTransfer = "Unable To Xfer Data.";
inline constexpr std::string_view kNoDiskData = "No data available from|remote disk.";
inline constexpr std::string_view kMemoryWillBeLost =
    "WARNING: ALL DATA IN REMOTE'S | MEMORY WILL BE LOST !";
inline constexpr std::string_view kConfirm = "Confirm";
inline constexpr std::string_view kCancel = "Cancel";
inline constexpr std::string_view kResetting = "Resetting Analyzer Memory...";
inline constexpr std::string_view kToMultiple =
    "Changing Auto Transfer Mode from Once to Multiple.        Please wait...";
inline constexpr std::string_view kToOnce =
    "Changing Auto Transfer Mode from Multiple to Once.        Please wait...";
}  // namespace session_text

}  // namespace qvr::comms
