// Setting up the link to a remote analyzer, from "Direct Connection" or "Modem Connection"
// until the remote is identified, and releasing it afterwards.
//
// A link attempt opens COM1 or COM2 with the link's settings, sends the initialization text
// one character every 0.06 s (Esc stops it), on a modem link checks the modem's numeric OK
// to "AT" and dials, and then identifies the remote: two CAN bytes, on a modem link ":"
// (the remote answers "?"), and up to three identify exchanges of 7 s each. Every failure
// or Esc on the way closes the port and this code's window and tells the user why (or, on a
// modem link, shows it in the link window for 3 s); success leaves the port open and the
// link window showing "Link Established!", for the status fetch to close.
//
// The texts, windows and waits are those the users of the package know from the analyzer's
// manual; they are kept exactly.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"
#include "main/comms/link_line.h"
#include "main/comms/remote_protocol_records.h"
#include "main/shell/config_file.h"
#include "main/ui/context.h"
#include "main/ui/window.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

namespace qvr::comms {

enum class LinkKind { Direct, Modem };

// Opens COM1 or COM2 (port_number 1 or 2) with the given line settings.
using PortOpener = std::function<Result<std::unique_ptr<platform::SerialPort>>(
    int port_number, const platform::SerialSettings& settings)>;

// What a link needs from the running program.
struct LinkServices {
  ui::Context& ui;
  const platform::Clock& clock;
  std::filesystem::path program_directory;  // where initialization files are read
  PortOpener open_port;
  std::function<void()> reset_session_clock = {};  // on success; may be empty
};

// The link and what it learnt about the remote. One object lives for the whole run: the 432
// unit flag of an earlier identification decides a later direct link's rate.
struct LinkState {
  std::unique_ptr<platform::SerialPort> port;
  std::unique_ptr<LinkLine> line;      // over port while it is open
  std::unique_ptr<ui::Window> window;  // the link window, left open by a successful link
  LinkKind kind = LinkKind::Direct;
  bool modem_link = false;        // the modem-link mark: set once a modem call connected
  bool comm_error = false;        // set when a serial or file operation failed
  bool transferred_data = false;  // an event transfer filled TEMP.$$$ in this session
  std::string unit_type = "433";  // "431", "432" or "433"
  IdentificationRecord identification;
  std::vector<std::uint8_t> identify_reply;  // everything the last identify exchange read
  bool unit_432 = false;                     // the last successful identification found a 432

  bool is_open() const { return port != nullptr && port->is_open(); }
  // Takes the identification record of an identify reply: unit type and 432 unit flag.
  void take_identification(const IdentificationRecord& record);
};

// Runs a link attempt. True: the port is open, the remote identified and the link window
// open; false: the port is closed, no window of the attempt is left and the user has been
// told (or the user pressed Esc).
bool establish_link(const LinkServices& services, const shell::ConfigRecord& config, LinkKind kind,
                    LinkState& link);

// Sends the hang-up command "X" and closes the port. Nothing else is sent: on a modem link the
// call ends when the port closes (the port drops DTR).
void release_link(LinkState& link);

// What the first character of a modem's dial result means: "" when it is a connect code
// ("1" and every code starting with it, "5"), else the alert text.
std::string dial_failure_text(std::string_view result);

// The window texts and messages.
namespace link_text {
inline constexpr std::string_view kEscCancel = "Press <Esc> to cancel...";
inline constexpr std::string_view kPhoneNumberMissing =
    "Phone number must be specified.|Use 'CHANGE PARAMETERS'.";
inline constexpr std::string_view kErrorOpeningDevice = "Error opening device at COM";
inline constexpr std::string_view kErrorInitializingChannel = "Error initializing channel.";
inline constexpr std::string_view kEscLinkAborted = "<Esc> was hit! Link Aborted.";
inline constexpr std::string_view kEscHit = "<Esc> was hit!";
inline constexpr std::string_view kCommError = "Comm Error!";
inline constexpr std::string_view kCommFailure = "Comm Failure! Check 'Communicate Parameters'.";
inline constexpr std::string_view kContinueButton = "Press space bar to continue...";
inline constexpr std::string_view kModemError1 = "Error 1 initializing modem!";
inline constexpr std::string_view kModemError2 =
    "Error 2 initializing modem!|Check Modem Parameters.";
inline constexpr std::string_view kDirectEstablished = "Link Established!";
inline constexpr std::string_view kModemEstablished = "Link Established !";
inline constexpr std::string_view kPleaseWait = "Please wait...";
inline constexpr std::string_view kCallAborted = "Call Aborted.";
inline constexpr std::string_view kNotValidRemote = "Not A Valid Remote 431/2/3.";
}  // namespace link_text

}  // namespace qvr::comms
