#include "main/shell/status_line.h"

#include <string>

#include "common/time_text.h"
#include "platform/painter.h"

namespace qvr::shell {

namespace {

constexpr int kDateColumn = 3;
constexpr int kFirstBarColumn = 20;
constexpr int kNameColumn = 23;
constexpr int kNameWidth = 42;
constexpr int kSecondBarColumn = 68;
constexpr int kTimeColumn = 71;
constexpr char kBar = static_cast<char>(0xB3);  // "│" in code page 437

bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

StatusLine::StatusLine(platform::DisplayAdapter& display, const platform::Clock& clock)
    : display_(display), clock_(clock) {}

void StatusLine::set_colours(const ui::ColourTable& colours, std::uint8_t row_attribute) {
  colours_ = colours;
  row_attribute_ = row_attribute;
}

void StatusLine::redraw(std::string_view location_name) {
  platform::TextBuffer& text = display_.text();
  text.fill(kStatusRow, 1, kStatusRow, platform::kTextColumns, ' ', row_attribute_);
  text.write(kStatusRow, kFirstBarColumn, std::string(1, kBar), row_attribute_);
  std::string name = blank(location_name) ? std::string(kNoActiveLocationText)
                                          : std::string(location_name.substr(0, kNameWidth));
  text.write(kStatusRow, kNameColumn, name, row_attribute_);
  text.write(kStatusRow, kSecondBarColumn, std::string(1, kBar), row_attribute_);
  last_date_.clear();
  write_date();
  write_time();
}

void StatusLine::tick() {
  if (session_running_) session_.tick();
  write_date();
  write_time();
}

void StatusLine::start_session_clock() {
  session_.reset();
  session_running_ = true;
  write_time();
}

void StatusLine::stop_session_clock() {
  session_running_ = false;
  write_time();
}

void StatusLine::write_date() {
  const bool graphics = display_.mode() == platform::VideoMode::Graphics;
  platform::CalendarDate today = clock_.date();
  std::string date = status_date_text(today.year, today.month, today.day);
  // A new screen mode has a screen the date was never written to. A graphics screen is
  // cleared and drawn again by each display without a change of mode (a trend plot after
  // the event display it opened), so there the date is written on every tick: the same
  // text gives the same pixels, and a cleared date comes back.
  if (date == last_date_ && graphics == last_date_on_graphics_ && !graphics) return;
  last_date_ = date;
  last_date_on_graphics_ = graphics;
  write_field(graphics, graphics ? kDateColumn + 1 : kDateColumn, date);
}

void StatusLine::write_time() {
  const bool graphics = display_.mode() == platform::VideoMode::Graphics;
  std::string time =
      session_running_ ? session_.text() : time_text_seconds(clock_.time_of_day_hundredths());
  write_field(graphics, graphics ? kTimeColumn - 1 : kTimeColumn, time);
}

void StatusLine::write_field(bool graphics, int column, std::string_view field) {
  if (graphics) {
    platform::Painter painter(display_);
    painter.text(kStatusRow, column, field, colours_[2], colours_[0]);
    return;
  }
  // Cell by cell, so the cursor position and every other cell stay as they are.
  platform::TextBuffer& text = display_.text();
  std::uint8_t attribute = platform::make_attribute(colours_[0], colours_[2]);
  for (std::size_t i = 0; i < field.size(); ++i) {
    text.set_cell(kStatusRow, column + static_cast<int>(i),
                  platform::TextCell{static_cast<std::uint8_t>(field[i]), attribute});
  }
}

}  // namespace qvr::shell
