/*
 * Brings one serial link up and takes it down again. establish_link drops the link still open,
 * then runs a LinkAttempt, whose direct() or modem() opens the port, sends the initialization text
 * and hands over to the shared identify(). Results go into the caller's LinkState, so the port,
 * line and window of a successful attempt stay usable after the attempt object is gone. The modem
 * path adds a check of the modem's answer and the dialing before identification. The failure paths
 * undo the attempt themselves before they return false.
 */
#include "main/comms/link_setup.h"

#include <string>

#include "main/comms/link_init_text.h"
#include "main/comms/remote_protocol.h"
#include "main/ui/alert.h"
#include "platform/key_codes.h"

namespace qvr::comms {

namespace {

namespace keys = platform::keys;

// Top, left, bottom, right, counted from 1 and inclusive.
constexpr ui::Rect kDirectWindow{10, 17, 14, 62};
constexpr ui::Rect kModemWindow{10, 20, 14, 59};
constexpr ui::Rect kDialFailureAlert{14, 32, 16, 67};
constexpr int kMessageLine = 2;
constexpr int kStatusLine = 5;
// The window's full width, 62 - 17 + 1; the modem window's 40 is 59 - 20 + 1. Change them together
// with the rectangles.
constexpr int kDirectWindowColumns = 46;
constexpr int kModemWindowColumns = 40;

constexpr double kInitCharacterGap = 0.06;
constexpr double kSettle = 1.0;
constexpr double kDialResultWait = 60.0;
constexpr double kDialResultSettle = 0.2;
constexpr double kModemMessageSeconds = 3.0;
constexpr int kIdentifyAttempts = 3;

// Escaped is kept apart from Failed because it ends the retries at once and selects a different
// message.
enum class Identified { Yes, Failed, Escaped };

// The constant ends in "COM", so port 2 gives "Error opening device at COM2:".
std::string port_name_text(int port) {
  return std::string(link_text::kErrorOpeningDevice) + std::to_string(port) + ":";
}

// Lets the time pass with no port open; the status-line tick keeps running.
void wait_seconds(ui::Context& ui, const platform::Clock& clock, double seconds) {
  // The deadline is fixed first, so an event that ends one wait early just starts another for the
  // time left. Events are dropped; a quit request ends the loop.
  const double until = clock.seconds() + seconds;
  while (clock.seconds() < until && !ui.quit_requested()) {
    (void)ui.wait_event(until - clock.seconds());
  }
}

// One attempt, used for a single run(). It holds references to the services, configuration and
// link, which must outlive the call.
class LinkAttempt {
 public:
  LinkAttempt(const LinkServices& services, const shell::ConfigRecord& config, LinkKind kind,
              LinkState& link)
      : services_(services), ui_(services.ui), config_(config), kind_(kind), link_(link) {}

  bool run() { return kind_ == LinkKind::Direct ? direct() : modem(); }

 private:
  bool direct();
  bool modem();
  Identified identify();

  void alert(std::string_view text, bool beep, ui::AlertOptions options = {}) {
    options.beep = beep;
    ui::alert(ui_, text, options);
  }
  void open_window(const ui::Rect& where, const std::string& message) {
    link_.window = std::make_unique<ui::Window>(ui_, where);
    link_.window->centred_text(kMessageLine, message);
    link_.window->centred_text(kStatusLine, link_text::kEscCancel);
  }
  void close_window() { link_.window.reset(); }
  void close_port() {
    // The line was built over *port, so it must go before the port does. Both steps tolerate a
    // link that was never opened.
    link_.line.reset();
    if (link_.port) link_.port->close();
    link_.port.reset();
  }
  void status_text(int blanks, std::string_view text) {
    // Blank the row first: the 17 characters of "Link Established!" would not cover the 24 of the
    // Esc prompt.
    link_.window->clear(kStatusLine, 1, blanks);
    link_.window->centred_text(kStatusLine, text);
  }

  // Opens the port, writes the carriage return every link starts with; false when the port
  // did not open (the comm error flag is then set).
  bool open_port(int port_number, const platform::SerialSettings& settings) {
    Result<std::unique_ptr<platform::SerialPort>> port =
        services_.open_port
            ? services_.open_port(port_number, settings)
            : Result<std::unique_ptr<platform::SerialPort>>(make_error("No serial ports."));
    // Both an error and a null port count as not opened; port and line then stay empty.
    if (!port || *port == nullptr) {
      link_.comm_error = true;
      return false;
    }
    link_.port = std::move(*port);
    // The line outlives this attempt (the session goes on using it): it keeps the context,
    // which lives for the whole run, not the attempt.
    ui::Context* ui = &ui_;
    link_.line = std::make_unique<LinkLine>(*link_.port, services_.clock, toolkit_input_wait(*ui),
                                            link_.comm_error);
    link_.line->set_beep([ui] { ui->beep(); });
    // If this write fails the result is false although the port is open, so callers must run
    // close_port() even when open_port() fails.
    link_.line->send_byte('\r');
    return !link_.comm_error;
  }

  enum class Sent { All, Escaped, Failed };
  // One character at a time, 0.06 s after each, then a look at the keyboard.
  Sent send_slowly(const std::string& text) {
    LinkLine& line = *link_.line;
    for (const char c : text) {
      line.send_byte(static_cast<std::uint8_t>(c));
      line.pause(kInitCharacterGap);
      // The error is looked at before the keyboard, so a failed write wins over an Esc pressed in
      // the same gap. An empty text returns All without sending.
      if (line.comm_error()) return Sent::Failed;
      if (line.read_key() == keys::kEsc) return Sent::Escaped;
    }
    return Sent::All;
  }

  // Must run before open_port(), which reports a comm_error still set as its own failure. unit_432
  // is left as it was, because direct() reads it after this reset.
  void start_attempt() {
    link_.comm_error = false;
    link_.modem_link = false;
    link_.transferred_data = false;
    link_.unit_type = "433";
    link_.kind = kind_;
  }

  const LinkServices& services_;
  ui::Context& ui_;
  const shell::ConfigRecord& config_;
  LinkKind kind_;
  LinkState& link_;
};

bool LinkAttempt::direct() {
  start_attempt();
  const shell::LinkSettings& settings = config_.direct;
  // Built before any window or port exists, so a missing initialization file needs nothing undone.
  Result<std::string> init =
      initialization_text(settings, InitTextFor::Direct, services_.program_directory);
  if (!init) {
    alert(init.error(), true);
    return false;
  }
  // The flag overrides the configured rate: index 1 means 1200 baud, but 9600 once a 432 has been
  // identified.
  const int baud = link_.unit_432 ? 9600 : shell::baud_rate(settings.baud_index);
  open_window(kDirectWindow, "Establishing Direct Link at " + std::to_string(baud) + " Baud...");

  if (!open_port(settings.port, {.baud = baud, .watch_clear_to_send = false})) {
    close_window();
    close_port();
    alert(port_name_text(settings.port), true);
    return false;
  }
  link_.line->pause(kSettle);
  const Sent sent = send_slowly(*init);
  if (sent != Sent::All) {
    close_window();
    close_port();
    alert(sent == Sent::Failed ? link_text::kErrorInitializingChannel : link_text::kEscLinkAborted,
          true);
    return false;
  }

  const Identified identified = identify();
  if (identified == Identified::Yes) {
    if (services_.reset_session_clock) services_.reset_session_clock();
    status_text(kDirectWindowColumns, link_text::kDirectEstablished);
    return true;
  }
  // The hang-up is written through the line, so it has to precede close_port().
  send_hang_up(*link_.line);
  close_port();
  close_window();
  ui::AlertOptions options;
  options.buttons = {std::string(link_text::kContinueButton)};
  if (identified == Identified::Escaped) {
    alert(link_text::kEscLinkAborted, false, options);
  } else {
    alert(link_text::kCommFailure, true, options);
  }
  return false;
}

bool LinkAttempt::modem() {
  start_attempt();
  const shell::LinkSettings& settings = config_.modem;
  // An empty number compares below "!" once its leading blanks are gone (a never-set field
  // holds zero bytes).
  const std::string& number_field = config_.phone_number;
  const std::size_t first = number_field.find_first_not_of(' ');
  // A field of zero bytes stops the search at position 0 and fails the comparison with '!'; one of
  // blanks gives npos. The cast keeps characters above 0x7F from counting as negative where char
  // is signed.
  if (first == std::string::npos || static_cast<unsigned char>(number_field[first]) < '!') {
    alert(link_text::kPhoneNumberMissing, true);
    return false;
  }
  Result<std::string> init =
      initialization_text(settings, InitTextFor::Modem, services_.program_directory);
  if (!init) {
    alert(init.error(), true);
    return false;
  }
  const int baud = shell::baud_rate(settings.baud_index);
  open_window(kModemWindow, "Initializing Modem at " + std::to_string(baud) + " Baud...");

  if (!open_port(settings.port,
                 {.baud = baud, .watch_clear_to_send = true, .clear_to_send_seconds = 1.0})) {
    close_window();
    close_port();
    // close_port() has destroyed the line, so its pause() is no longer available here.
    wait_seconds(ui_, services_.clock, kSettle);
    alert(port_name_text(settings.port), true);
    return false;
  }
  // This reference dangles once close_port() has run; the paths below must not use it after that.
  LinkLine& line = *link_.line;
  const Sent sent = send_slowly(*init);
  // Esc at this stage ends the attempt without a message, unlike in direct().
  if (sent == Sent::Escaped) {
    close_window();
    close_port();
    return false;
  }
  if (sent == Sent::Failed) {
    close_window();
    close_port();
    alert(link_text::kModemError1, true);
    return false;
  }

  // The modem must answer "AT" with its numeric OK: "0" and a carriage return.
  line.pause(kSettle);
  // Drops whatever the modem answered to the initialization text, so that the bytes read below
  // belong to "AT".
  line.discard();
  line.send("AT\r");
  line.pause(kSettle);
  const std::vector<std::uint8_t> answer = line.read_all();
  // Just the last two bytes count, so an echoed "AT\r" before "0\r" still passes. The size test
  // comes first because size() - 2 would wrap around on a shorter answer.
  if (answer.size() < 2 || answer[answer.size() - 2] != '0' || answer.back() != '\r') {
    close_port();
    close_window();
    alert(link_text::kModemError2, true);
    return false;
  }

  const std::string number = shell::field_text(config_.phone_number);
  link_.window->clear(kMessageLine, 1, kModemWindowColumns);
  link_.window->centred_text(kMessageLine, "Calling " + number + "...");
  const char method = config_.dial_method == static_cast<int>(shell::DialMethod::Pulse) ? 'P' : 'T';
  // With pulse dialing, prefix "9," and number "555-0134" this sends "ATDP9,555-0134\r".
  line.send(std::string("ATD") + method + shell::field_text(config_.phone_prefix) + number + "\r");

  // A result that comes within the first second belongs to the dial command's echo time and
  // is dropped; then up to 60 s for a result of at least two bytes.
  line.pause(kSettle);
  line.discard();
  const double deadline = line.now() + kDialResultWait;
  for (;;) {
    if (line.comm_error()) {
      alert(link_text::kCommError, false);
      break;
    }
    // Recomputed on each pass, so waits that return early do not stretch the 60 s.
    const double left = deadline - line.now();
    if (left <= 0) break;
    if (line.wait_for_or_escape(2, left)) {
      line.send_byte(command::kHangUp);  // any character stops the modem dialing
      close_port();
      close_window();
      alert(link_text::kEscHit, false);
      return false;
    }
    if (line.waiting() >= 2) break;
  }

  // Two bytes ended the loop; this gives the rest of a longer result such as "10\r" time to
  // arrive.
  line.pause(kDialResultSettle);
  std::string result;
  // A lone byte is not read: the result stays empty and is reported as "Modem Not Ready."
  if (line.waiting() > 1) {
    const std::vector<std::uint8_t> bytes = line.read_all();
    result.assign(bytes.begin(), bytes.end());
  }
  if (const std::string failure = dial_failure_text(result); !failure.empty()) {
    close_port();
    ui::AlertOptions options;
    options.where = kDialFailureAlert;
    alert(failure, true, options);
    close_window();
    return false;
  }

  // Set before identify(), which sends the modem attention only when this is true.
  link_.modem_link = true;
  const Identified identified = identify();
  if (identified == Identified::Yes) {
    if (services_.reset_session_clock) services_.reset_session_clock();
    status_text(kModemWindowColumns, link_text::kModemEstablished);
    ui_.beep();
    line.pause(kModemMessageSeconds);
    return true;
  }
  send_hang_up(line);
  close_port();
  // The port is closed but the window is still open, so it can carry the message for the next 3 s.
  status_text(kModemWindowColumns, identified == Identified::Escaped ? link_text::kCallAborted
                                                                     : link_text::kNotValidRemote);
  ui_.beep();
  wait_seconds(ui_, services_.clock, kModemMessageSeconds);
  close_window();
  return false;
}

Identified LinkAttempt::identify() {
  LinkLine& line = *link_.line;
  send_cancel(line);
  if (link_.modem_link) send_modem_attention(line);
  for (int attempt = 1; attempt <= kIdentifyAttempts; ++attempt) {
    // Qualified because the member of the same name would otherwise hide the free function.
    IdentifyReply reply = comms::identify(line, timeout::kIdentifyLink, EscapeEnds::Yes);
    if (reply.valid()) {
      // Blanking 40 columns is enough in the 46-column direct window too: the centred prompt there
      // covers columns 12 to 35.
      status_text(kModemWindowColumns, link_text::kPleaseWait);
      link_.identify_reply = std::move(reply.bytes);
      // The record is read from link_.identify_reply, since reply.bytes has just been moved from.
      link_.take_identification(IdentificationRecord::from(link_.identify_reply));
      return Identified::Yes;
    }
    ui_.beep();
    if (reply.escaped) return Identified::Escaped;
  }
  return Identified::Failed;
}

}  // namespace

// Assigns unit_432 both ways, so identifying another unit type clears the flag a 432 had set.
void LinkState::take_identification(const IdentificationRecord& record) {
  identification = record;
  unit_type = record.unit_type();
  unit_432 = record.is_432();
}

bool establish_link(const LinkServices& services, const shell::ConfigRecord& config, LinkKind kind,
                    LinkState& link) {
  release_link(link);  // only one link at a time
  // release_link() leaves the window alone, so one kept from an earlier successful link is closed
  // here.
  link.window.reset();
  return LinkAttempt(services, config, kind, link).run();
}

// Does nothing on a link that is already released, so repeated calls are harmless. The hang-up
// goes out while the port is still open.
void release_link(LinkState& link) {
  if (link.line) send_hang_up(*link.line);
  link.line.reset();
  if (link.port) link.port->close();
  link.port.reset();
}

std::string dial_failure_text(std::string_view result) {
  // front() on an empty view is undefined, so an empty result becomes '\0' and falls to the
  // default text.
  const char first = result.empty() ? '\0' : result.front();
  switch (first) {
    case '1':
    case '5':
      return "";
    case '3':
      return "No Answer.";
    case '6':
      return "No Dialtone.";
    case '7':
      return "Line Busy.";
    case 'A':
      return "Call Aborted.";
    default:
      return "Modem Not Ready.";
  }
}

}  // namespace qvr::comms
