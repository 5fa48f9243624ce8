/*
 * Draws a remote unit's reported state into a fixed window. The constructor writes the labels
 * once; show() then rewrites just the values, so it can run again after each new status. Each
 * value is padded to a fixed width or preceded by a clear, because a shorter text would leave the
 * end of the old one standing.
 */
#include "main/comms/remote_session_status.h"

#include "common/basic_text.h"

namespace qvr::comms {

namespace {

// Top row, left column, bottom row, right column on the screen. Positions inside count from 1, so
// window row 2, column 14 is screen row 12, column 16.
constexpr ui::Rect kStatusWindow{11, 3, 20, 36};
constexpr int kLabelColumn = 2;
constexpr int kValueWidth = 13;  // from column 22 to the window's right edge
constexpr int kMemoryWidth = 24;
constexpr int kSiteIdFirstBlanks = 22;
constexpr int kSiteIdSecondBlanks = 35;

// Text of blanks alone has no last character to find, so the erase starts at 0 and returns an
// empty string.
std::string trailing_blanks_removed(std::string text) {
  const std::size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
  return text;
}

}  // namespace

std::string status_window_title(const std::string& unit_type) {
  return "REMOTE " + unit_type + "'s STATUS";
}

std::string memory_text(const StatusRecord& status) {
  return number_text(static_cast<long>(status.events)) + " Events (" +
         std::to_string(status.memory_percent()) + "% Full)";
}

RemoteStatusWindow::RemoteStatusWindow(ui::Context& ui, const std::string& unit_type)
    : window_(ui, kStatusWindow, status_window_title(unit_type)) {
  window_.text(2, kLabelColumn, "Monitoring:     Active Setup:");
  window_.text(3, kLabelColumn, "Main Channels Active:");
  window_.text(4, kLabelColumn, "Memory:");
  window_.text(5, kLabelColumn, "Auto Transfer Mode:");
  window_.text(6, kLabelColumn, "Last Auto Transfer:");
  window_.text(8, kLabelColumn, "Unit Type:        Version:");
  window_.text(9, kLabelColumn, "Site I.D.:");
}

void RemoteStatusWindow::show(const RemoteStatus& remote,
                              const IdentificationRecord& identification,
                              const std::string& unit_type) {
  ui::Window& w = window_;
  const StatusRecord& status = remote.status;
  w.text(2, 14, status.monitoring_off ? "Off" : "On ");
  w.text(2, 31, number_text(static_cast<long>(status.active_setup)) + " ");

  w.clear(3, 24, 8);
  w.text(3, 24, status.channel_letters());

  std::string memory = memory_text(status);
  // " 0 Events (1% Full)" has 19 characters, so five blanks follow it and wipe the tail of a
  // longer line.
  memory.resize(kMemoryWidth, ' ');
  w.text(4, 9, memory);

  w.text(5, 22, identification.auto_transfer_once() ? "Once    " : "Multiple");

  w.clear(6, 22, kValueWidth);
  w.clear(7, 22, kValueWidth);
  // The day alone decides: day 0 shows "None." whatever the time holds, and row 7 stays blank.
  if (remote.last_auto_transfer.analyzer_day > 0) {
    w.text(6, 22, remote.last_auto_transfer.date_text() + ",");
    w.text(7, 22, remote.last_auto_transfer.time_text());
  } else {
    w.text(6, 22, "None.");
  }

  w.clear(8, 13, 3);
  w.text(8, 13, unit_type);
  w.clear(8, 29, 6);
  w.text(8, 29, identification.version_letter());
  w.text(8, 30, identification.version_number());

  w.clear(9, 13, kSiteIdFirstBlanks);
  w.clear(10, 2, kSiteIdSecondBlanks);
  w.wrapped_text(9, 13, trailing_blanks_removed(status.site_id));
}

}  // namespace qvr::comms
