/*
 * Brings up a link, runs the menu-driven session on it and releases it again. run_remote_session
 * binds a fresh line to the opened port, then start() fetches the first status and builds the
 * screen, and run() alternates between waiting in the menu bar and dispatching one choice to its
 * end. Link, identification and transfer flag live in the caller's RemoteRunState and outlast the
 * session, while the inactivity deadline belongs to the session and is checked between choices,
 * never during one. The ways out of a started session meet in end_session, which acts once.
 */
#include "main/comms/remote_session.h"

#include <system_error>

#include "main/comms/remote_clock.h"
#include "main/comms/remote_site_id.h"
#include "main/comms/xmodem_receiver.h"
#include "main/database/location_paths.h"
#include "main/shell/main_menu.h"
#include "main/ui/alert.h"

namespace qvr::comms {

namespace {

constexpr ui::Rect kTimeoutWarningWindow{15, 50, 16, 70};
constexpr ui::Rect kTimedOutAlert{10, 20, 12, 59};
constexpr ui::Rect kDataWillBeLostAlert{10, 20, 13, 61};
constexpr ui::Rect kRequestingWindow{15, 50, 16, 70};
constexpr ui::Rect kUnableAlert{9, 21, 11, 58};
constexpr ui::Rect kNoDiskDataAlert{9, 20, 12, 59};
constexpr ui::Rect kMemoryWillBeLostAlert{11, 20, 14, 60};
constexpr ui::Rect kResettingWindow{5, 5, 7, 35};
constexpr ui::Rect kAutoTransferWindow{5, 5, 7, 33};

constexpr int kStatusRow = 25;
constexpr int kLinkActiveColumn = 23;
constexpr int kLocationNameWidth = 42;
constexpr int kIdentifyTries = 3;
constexpr double kModeChangePause = 2.0;
constexpr int kTransferCompletionSeconds = 60;
// The identify reply after a mode change must hold a whole identification record to replace
// the one the session has.
constexpr std::size_t kModeChangeReplyMinimum = 10;

// Lets `seconds` pass with the status-line clock running; what is typed meanwhile is dropped.
void wait_seconds(ui::Context& ui, double seconds) {
  // The end is fixed once, so an event that cuts a wait short does not lengthen the whole: a key
  // after 0.3 s of a 1 s wait leaves 0.7 s. A quit request ends it early.
  const double until = ui.now_seconds() + seconds;
  while (!ui.quit_requested()) {
    const double left = until - ui.now_seconds();
    if (left <= 0) break;
    (void)ui.wait_event(left);
  }
}

// Drops the user's answer, so it suits plain messages; questions call ui::alert directly and look
// at the button number.
void alert_at(ui::Context& ui, std::string_view text, const ui::Rect& where,
              std::vector<std::string> buttons = {}) {
  ui::AlertOptions options;
  options.where = where;
  options.buttons = std::move(buttons);
  ui::alert(ui, text, options);
}

}  // namespace

// The order here must match the numbers in session_menu, by which dispatch() tells the items
// apart; the separators count, so "Delete All Events In Memory" is item 4. The number after a text
// is the hot letter's position from 1: 22 is the M of "Memory", 8 the A of "All".
std::vector<ui::Menu> session_menus() {
  return {
      {"Events",
       1,
       {{"Transfer Events From Memory", 22},
        {"Transfer Events From Disk", 22},
        {"-"},
        {"Delete All Events In Memory", 8},
        {"Change Auto Transfer To Disk", 1}}},
      {"Setups",
       1,
       {{"Main Channel", 1},
        {"Sensor Channel", 1},
        {"-"},
        {"Change 432 Site I.D.", 1},
        {"Set 432 Clock", 5}}},
      {"Hang-up", 1, {{"Yes: Confirm", 1}, {"No: Cancel", 1}}},
  };
}

RemoteSession::RemoteSession(const SessionServices& services, const shell::ConfigRecord& config,
                             RemoteRunState& run)
    : services_(services), config_(config), run_(run) {}

// Covers a started session that is destroyed before its loop has ended it. After a failed start
// running_ is still false, because start() has already released the link.
RemoteSession::~RemoteSession() {
  if (running_ && !ended_) end_session(SessionEnd::Closed);
}

bool RemoteSession::start() {
  // The cache outlives sessions, and the setups in it may come from another remote.
  run_.setups.invalidate();
  std::optional<RemoteStatus> first = fetch_status(line());
  run_.link.window.reset();  // the link window goes with the first status fetch
  if (!first) {
    // Undone here rather than in end_session: running_ is not set yet, so the destructor will not
    // do it.
    release_link(run_.link);
    if (services_.stop_session_clock) services_.stop_session_clock();
    return false;
  }
  status_ = *first;
  run_.link.unit_type = run_.link.identification.unit_type();
  status_window_ = std::make_unique<RemoteStatusWindow>(ui(), run_.link.unit_type);
  status_window_->show(status_, run_.link.identification, run_.link.unit_type);

  running_ = true;
  bar_ = std::make_unique<ui::MenuBar>(ui(), session_menus());
  bar_->set_right_text(shell::kHelpTextColumn, shell::kHelpText);
  bar_->draw();
  draw_status_line();
  // Set last, so the status fetch and the drawing do not use up the user's time.
  deadline_ = now() + kInactivitySeconds;
  return true;
}

void RemoteSession::draw_status_line() {
  platform::TextBuffer& screen = ui().screen();
  const std::uint8_t attribute = ui().theme().menu_bar;
  // Blanks columns 23 to 64 first, so nothing of a longer text remains behind the shorter one.
  screen.fill(kStatusRow, kLinkActiveColumn, kStatusRow, kLinkActiveColumn + kLocationNameWidth - 1,
              ' ', attribute);
  screen.write(kStatusRow, kLinkActiveColumn, std::string(session_text::kLinkActive), attribute);
}

SessionEnd RemoteSession::run() {
  const bool modem = run_.link.modem_link;
  while (!ended_) {
    // Set again on each pass, since a screen opened by the last choice may have left its own
    // topic.
    if (services_.help_topic != nullptr) *services_.help_topic = kSessionHelpTopic;
    if (ui().quit_requested()) {
      end_session(SessionEnd::Closed);
      break;
    }
    double timeout = ui::kWaitForever;
    if (modem) {
      const double left = deadline_ - now();
      if (left <= 0) {
        end_session(SessionEnd::TimedOut);
        break;
      }
      // Wakes the menu when the warning is due: with 295 s left it waits 265 s.
      if (left > kTimeoutWarningSeconds) {
        timeout = left - kTimeoutWarningSeconds;
      } else if (left > kTimeoutWarningSeconds - 1) {
        ui::Window warning(ui(), kTimeoutWarningWindow);
        warning.wrapped_text(1, 2, session_text::kTimeoutWarning);
        ui().beep();
        wait_seconds(ui(), 1.0);
        continue;
      } else {
        timeout = left;
      }
    }
    if (std::optional<ui::MenuChoice> choice = bar_->run(timeout)) {
      // Restarted before the item runs, so the item's own time counts against it; a successful
      // transfer moves the deadline again through its callback.
      deadline_ = now() + kInactivitySeconds;
      dispatch(*choice);
    }
  }
  return last_end_;
}

// Separators and "No: Cancel" fall through without effect and the menu loop goes on. The items for
// 432 units ask only_432() first, which shows the alert itself when it refuses.
void RemoteSession::dispatch(const ui::MenuChoice& choice) {
  namespace m = session_menu;
  if (choice.menu == m::kEvents) {
    switch (choice.item) {
      case m::kTransferFromMemory:
        transfer_events(false);
        break;
      case m::kTransferFromDisk:
        if (only_432()) transfer_events(true);
        break;
      case m::kDeleteAllEvents:
        delete_all_events();
        break;
      case m::kChangeAutoTransfer:
        change_auto_transfer_mode();
        break;
      default:
        break;
    }
  } else if (choice.menu == m::kSetups) {
    switch (choice.item) {
      case m::kMainChannel:
        edit_setups(SetupsItem::MainChannel);
        break;
      case m::kSensorChannel:
        edit_setups(SetupsItem::SensorChannel);
        break;
      case m::kChangeSiteId:
        if (only_432()) run_change_site_id(*this);
        break;
      case m::kSetClock:
        if (only_432()) run_set_remote_clock(*this);
        break;
      default:
        break;
    }
  } else if (choice.menu == m::kHangUp && choice.item == m::kYesConfirm) {
    end_session(SessionEnd::HungUp);
  }
}

bool RemoteSession::only_432() {
  if (run_.link.unit_432) return true;
  ui::alert(ui(), session_text::kOnly432);
  return false;
}

// Safe to reach more than once, from the loop, the menu and the destructor: the first call decides
// the reason, later ones return at once.
void RemoteSession::end_session(SessionEnd end) {
  if (ended_) return;
  ended_ = true;
  last_end_ = end;
  if (services_.stop_session_clock) services_.stop_session_clock();
  if (status_window_) status_window_->close();
  release_link(run_.link);
  run_.link.window.reset();
  // Shown after the link is released, so the modem line is not held while the alert waits for the
  // user.
  if (end == SessionEnd::TimedOut) alert_at(ui(), session_text::kTimedOut, kTimedOutAlert);
}

bool RemoteSession::refresh_status() {
  std::optional<RemoteStatus> fetched = fetch_status(line());
  if (!fetched) return false;
  // Stored only after a complete fetch, so a failure leaves the old values both here and on the
  // screen.
  status_ = *fetched;
  run_.link.unit_type = run_.link.identification.unit_type();
  if (status_window_) status_window_->show(status_, run_.link.identification, run_.link.unit_type);
  return true;
}

int RemoteSession::link_baud() const {
  const shell::LinkSettings& settings = run_.link.modem_link ? config_.modem : config_.direct;
  return shell::baud_rate(settings.baud_index);
}

// Fetches the remote's events into the transfer file in a fixed order: identify, echo the reply,
// prepare if the remote asks for it, request, then receive by XMODEM. transferred_data must be
// true only while the file holds a complete transfer, because the caller converts the file on the
// strength of it.
void RemoteSession::transfer_events(bool from_disk) {
  LinkState& link = run_.link;
  const database::LocationPaths paths(services_.program_directory);
  if (link.transferred_data) {
    const int chosen = [&] {
      ui::AlertOptions options;
      options.where = kDataWillBeLostAlert;
      options.buttons = {std::string(session_text::kAbort), std::string(session_text::kGetNewData)};
      return ui::alert(ui(), session_text::kDataWillBeLost, options);
    }();
    // Only the second button, GET NEW DATA, goes on; any other answer keeps the earlier file and
    // its flag.
    if (chosen != 2) return;
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing. The flag is cleared before the
    // remote is asked, so the early returns below report no data.
    std::filesystem::remove(paths.transfer_file(), ignored);
    link.transferred_data = false;
  }

  auto window = std::make_unique<ui::Window>(ui(), kRequestingWindow);
  window->wrapped_text(1, 2, session_text::kRequesting);
  LinkLine& line = this->line();
  // Bytes left from an earlier exchange would otherwise be read as the start of the identify
  // reply.
  line.discard();
  IdentifyReply reply;
  bool identified = false;
  for (int attempt = 1; attempt <= kIdentifyTries && !identified; ++attempt) {
    reply = identify(line, timeout::kIdentifyTransfer);
    identified = reply.valid();
    if (!identified) line.beep();
  }
  const auto unable = [&] {
    window->close();
    alert_at(ui(), session_text::kUnableToTransfer, kUnableAlert);
  };
  // A valid prefix is not enough: the reply must have at least 11 bytes before it is echoed to the
  // remote.
  if (!identified || reply.bytes.size() <= 10) {
    unable();
    return;
  }
  acknowledge_transfer(line, reply.bytes);
  // Taken from the reply just received, not from the session's stored identification, which may be
  // older.
  if (reply.record().needs_transfer_preparation()) prepare_transfer(line);
  if (from_disk) {
    if (!request_disk_transfer(line)) {
      window->close();
      alert_at(ui(), session_text::kNoDiskData, kNoDiskDataAlert);
      return;
    }
  } else {
    request_memory_transfer(line);
  }
  // Drops the remote's acknowledgement of the request, so the receiver starts on an empty line.
  line.discard();

  XmodemLink xmodem{line.waiter(), run_.ctrl_x, link_baud(), link.unit_type, &link.comm_error};
  ReceiveOptions options;
  options.into_file = true;
  options.paths = &paths;
  options.free_space = services_.free_space;
  options.wait_after_success_seconds = kTransferCompletionSeconds;
  // Lets the receiver take down the requesting window at the moment it chooses; the window object
  // itself stays alive until this method returns.
  options.close_current_window = [&window] { window->close(); };
  // Counts from the moment of success, not from the return of the receiver, which may wait up to
  // 60 s more on its completion message.
  options.on_success = [this](double at) { deadline_ = at + kAfterTransferSeconds; };
  options.on_file_discarded = [&link] { link.transferred_data = false; };
  const ReceiveResult received = xmodem_receive(xmodem, ui(), options);
  if (received.success) {
    link.transferred_data = true;
    return;
  }
  link.transferred_data = false;
  unable();
}

void RemoteSession::delete_all_events() {
  ui::AlertOptions options;
  options.where = kMemoryWillBeLostAlert;
  options.buttons = {std::string(session_text::kConfirm), std::string(session_text::kCancel)};
  // Anything but the first button, Confirm, leaves the remote's memory alone.
  if (ui::alert(ui(), session_text::kMemoryWillBeLost, options) != 1) return;
  ui::Window window(ui(), kResettingWindow);
  window.centred_text(2, session_text::kResetting);
  line().discard();
  reset_memory(line());
  // The result is not needed: if the fetch fails, the window keeps showing the figures from before
  // the reset.
  refresh_status();
  window.close();
}

void RemoteSession::change_auto_transfer_mode() {
  LinkState& link = run_.link;
  const bool once = link.identification.auto_transfer_once();
  ui::Window window(ui(), kAutoTransferWindow);
  // The text names the change about to be made, so a remote now in once mode gets the "to
  // Multiple" text and is sent false.
  window.wrapped_text(1, 2, once ? session_text::kToMultiple : session_text::kToOnce);
  LinkLine& line = this->line();
  line.pause(kModeChangePause);
  set_auto_transfer_mode(line, !once);
  // The remote's identification now tells the new mode. The wait is limited (the remote
  // answers within a second); a reply too short to hold a record leaves the old one.
  line.send_byte(command::kIdentify);
  line.wait_for(kModeChangeReplyMinimum, timeout::kIdentifyAfterModeChange);
  const std::vector<std::uint8_t> reply = line.read_all();
  if (reply.size() >= kIdentificationBytes) link.identification = IdentificationRecord::from(reply);
  // Must follow the new identification, because the status window is redrawn from both the status
  // and that record.
  refresh_status();
  window.close();
}

void RemoteSession::edit_setups(SetupsItem item) {
  LinkState& link = run_.link;
  XmodemLink xmodem{line().waiter(), run_.ctrl_x, link_baud(), link.unit_type, &link.comm_error};
  // Used when the program supplied no help topic, so the setups screens have one to work with
  // either way.
  int own_topic = kSessionHelpTopic;
  // A copy: the session's own status changes only when the screens call refresh_status.
  int active_setup = status_.status.active_setup;
  RemoteSetupsServices setups{
      .ui = ui(),
      .line = line(),
      .xmodem = xmodem,
      .unit_type = link.unit_type,
      .help_topic = services_.help_topic != nullptr ? *services_.help_topic : own_topic,
      .active_setup = active_setup,
      .printer = services_.printer,
      .refresh_status = [this] { refresh_status(); },
      .on_transfer_success = [this](double at) { deadline_ = at + kAfterTransferSeconds; },
  };
  if (item == SetupsItem::MainChannel) {
    edit_main_setups(setups, run_.setups);
  } else {
    edit_sensor_setups(setups, run_.setups);
  }
}

SessionOutcome run_remote_session(const SessionServices& services,
                                  const shell::ConfigRecord& config, LinkKind kind,
                                  RemoteRunState& run) {
  LinkServices link_services{
      .ui = services.ui,
      .clock = services.clock,
      .program_directory = services.program_directory,
      .open_port = services.open_port,
      .reset_session_clock = services.start_session_clock,
  };
  SessionOutcome outcome;
  // A failed link, like a failed start below, returns the untouched outcome: NoSession and no
  // transferred data.
  if (!establish_link(link_services, config, kind, run.link)) return outcome;
  // The line's waits and beeps are bound to the program's own context for the session, not to
  // the link attempt that opened it (the attempt is over once the link is up).
  ui::Context& ui = services.ui;
  run.link.line = std::make_unique<LinkLine>(*run.link.port, services.clock, toolkit_input_wait(ui),
                                             run.link.comm_error);
  run.link.line->set_beep([&ui] { ui.beep(); });
  // Created after the line, since the session reaches it through run.link.line without a check.
  RemoteSession session(services, config, run);
  if (!session.start()) return outcome;
  outcome.end = session.run();
  outcome.transferred_data = run.link.transferred_data;
  return outcome;
}

}  // namespace qvr::comms
