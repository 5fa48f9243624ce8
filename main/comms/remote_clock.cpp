/*
 * Reads the remote's clock over the link, offers date and time in two edit fields and sends back
 * what the user settles on. The two parsers turn a typed text into the remote's own counts or into
 * nothing, and serve both to refuse a bad entry and to build the moment that is sent. The remote's
 * texts, made once from the reply, fill the fields and also replace a refused entry. Old bytes are
 * dropped before each of the two exchanges, because replies are judged by count and position.
 */
#include "main/comms/remote_clock.h"

#include <string>
#include <vector>

#include "common/day_number.h"
#include "main/comms/remote_session.h"
#include "main/ui/alert.h"
#include "main/ui/edit_field.h"
#include "main/ui/push_button.h"
#include "main/ui/window.h"

namespace qvr::comms {

namespace {

constexpr ui::Rect kNoResponseAlert{12, 20, 14, 56};
constexpr ui::Rect kSetErrorAlert{12, 18, 14, 61};
constexpr ui::Rect kClockWindow{12, 48, 18, 70};
constexpr int kFieldVisible = 9;
// Eight characters hold a full mm/dd/yy or hh:mm:ss.
constexpr int kFieldLength = 8;
constexpr int kFirstRemoteYear = 1986;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The whole text as a number of one or two digits.
std::optional<int> small_number(std::string_view text) {
  // An empty piece is refused here, and a sign or blank fails the digit test below.
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Gives one piece more than there are separators, empty ones included: "12:" gives "12" and an
// empty piece, which small_number then refuses. The pieces are views into the caller's text.
std::vector<std::string_view> parts(std::string_view text, char separator) {
  std::vector<std::string_view> result;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    result.push_back(
        text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return result;
    start = at + 1;
  }
}

}  // namespace

std::optional<std::int32_t> remote_day_from_text(std::string_view text) {
  // The size is tested first so that positions 2 and 5 exist; "1/2/94" has six characters and
  // stops here.
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return std::nullopt;
  const std::optional<int> month = small_number(text.substr(0, 2));
  const std::optional<int> day = small_number(text.substr(3, 2));
  const std::optional<int> yy = small_number(text.substr(6, 2));
  if (!month || !day || !yy) return std::nullopt;
  const int year = *yy >= 80 ? 1900 + *yy : 2000 + *yy;
  if (year < kFirstRemoteYear || *month < 1 || *month > 12) return std::nullopt;
  // The month must be known to be 1 to 12 before its length is looked up. 02/29/93 fails here,
  // since that February has 28 days.
  if (*day < 1 || *day > days_in_month(*month, year)) return std::nullopt;
  return day_number(*month, *day, year) - kAnalyzerToProgramDays;
}

std::optional<std::int32_t> remote_time_from_text(std::string_view text) {
  const std::vector<std::string_view> fields = parts(text, ':');
  // More than three parts would index past the two tables below.
  if (fields.size() > 3) return std::nullopt;
  const int limits[] = {23, 59, 59};
  const std::int32_t scale[] = {360000, 6000, 100};
  std::int32_t hundredths = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::optional<int> value = small_number(fields[i]);
    if (!value || *value > limits[i]) return std::nullopt;
    // 13:05 adds 13 * 360000 and 5 * 6000, which is 4710000; parts left out count as zero.
    hundredths += *value * scale[i];
  }
  return hundredths;
}

void run_set_remote_clock(RemoteSession& session) {
  ui::Context& ui = session.ui();
  LinkLine& line = session.line();
  // A leftover byte would make the reply longer than 11 bytes, and decode_clock_reply would refuse
  // it.
  line.discard();
  line.send_byte(command::kReadClock);
  line.wait_for(kClockReplyBytes, timeout::kClock);
  const std::optional<RemoteMoment> remote = decode_clock_reply(line.read_all());
  if (!remote) {
    ui::AlertOptions options;
    options.where = kNoResponseAlert;
    ui::alert(ui, std::string(clock_text::kNoResponse) + session.unit_type() + ".", options);
    return;
  }
  // The time text drops the hundredths, so pressing Set on unchanged fields sends the time cut to
  // whole seconds.
  const std::string remote_date = remote->date_text();
  const std::string remote_time = remote->time_text();

  ui::Window window(ui, kClockWindow, clock_text::kWindowTitle);
  window.frame(1, 12, 3, 22);
  window.frame(4, 12, 6, 22);
  window.text(2, 2, "432 Date");
  window.text(5, 2, "432 Time");
  ui::EditField& date = window.edit_field(2, 13, kFieldVisible, kFieldLength, remote_date);
  ui::EditField& time = window.edit_field(5, 13, kFieldVisible, kFieldLength, remote_time);
  ui::PushButton& set = window.button(7, 2, "Set");
  ui::PushButton& cancel = window.button(7, 13, "Cancel");
  (void)cancel;
  window.set_default(set);
  // Enter walks from date to time to Set, so three presses accept the values shown.
  date.set_enter_moves_to(&time);
  time.set_enter_moves_to(&set);

  // A field that does not hold a valid entry beeps and shows the remote's value again.
  const auto validate = [&](ui::EditField& field) {
    const bool valid = &field == &date ? remote_day_from_text(field.text()).has_value()
                                       : remote_time_from_text(field.text()).has_value();
    if (valid) return;
    ui.beep();
    field.set_text(&field == &date ? remote_date : remote_time);
    window.draw_controls();
  };
  window.on_focus_left = [&](ui::Control& left) {
    if (&left == &date) validate(date);
    if (&left == &time) validate(time);
  };
  window.set_focus(date);
  window.set_cursor_always_shown(true);

  const ui::RunResult result = window.run();
  // Leaving in another way sends no set-clock command.
  if (!result.is(set)) return;
  validate(date);
  validate(time);
  const RemoteMoment wanted{.time_hundredths = *remote_time_from_text(time.text()),
                            .analyzer_day = *remote_day_from_text(date.text())};
  window.close();

  // set_clock compares the first bytes it reads, so a stray byte left waiting would shift the echo
  // and look like a failure.
  line.discard();
  if (!set_clock(line, wanted)) {
    ui::AlertOptions options;
    options.where = kSetErrorAlert;
    ui::alert(ui, clock_text::kSetError, options);
  }
}

}  // namespace qvr::comms
