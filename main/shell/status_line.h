// The status line on screen row 25: today's date, the active location's name and the clock.
//
//   columns 3-17   date "ddd dd mmm yyyy"      column 20  "│"
//   columns 23-64  location name, or "No Active Location"
//   column 68      "│"                         columns 71-78  time "hh:mm:ss"
//
// The row is cleared in the menu bar colours; the date and the time are written cell by cell
// straight into the text buffer in colour table entry 0 on entry 2, so the cursor and the
// toolkit's windows are not disturbed. While the display is in graphics mode they are drawn on
// the graphics screen in entry 2, the date one column further right and the time one column
// further left.
//
// tick() runs once a second for the whole run: it rewrites the date only when it differs
// from the date last written (on a graphics screen, which displays clear and redraw without
// a change of mode, on every tick), and always rewrites the time. While a remote session is open
// the time field shows the session's running time instead of the time of day.
#pragma once

#include <string>
#include <string_view>

#include "main/shell/status_texts.h"
#include "main/ui/colours.h"
#include "platform/clock.h"
#include "platform/display_adapter.h"

namespace qvr::shell {

inline constexpr int kStatusRow = 25;
inline constexpr std::string_view kNoActiveLocationText = "No Active Location";

class StatusLine {
 public:
  StatusLine(platform::DisplayAdapter& display, const platform::Clock& clock);

  // The colour table (entries 0 and 2) and the attribute the row is cleared with.
  void set_colours(const ui::ColourTable& colours, std::uint8_t row_attribute);

  // Clears row 25 and writes the whole line for the given location name (42 characters; a
  // blank name shows "No Active Location").
  void redraw(std::string_view location_name);
  // Once a second: the date when it changed, always the time.
  void tick();

  // Remote session: the time field counts seconds from 00:00:00 (wrapping after 6 hours)
  // until the session clock is stopped.
  void start_session_clock();
  void stop_session_clock();
  bool session_clock_running() const { return session_running_; }
  const SessionClock& session_clock() const { return session_; }

  const std::string& last_date_text() const { return last_date_; }

 private:
  void write_date();
  void write_time();
  void write_field(bool graphics, int column, std::string_view text);

  platform::DisplayAdapter& display_;
  const platform::Clock& clock_;
  ui::ColourTable colours_ = ui::ColourTable::for_set(ui::ColourSet::Colour);
  std::uint8_t row_attribute_ = platform::make_attribute(0, 2);
  SessionClock session_;
  bool session_running_ = false;
  std::string last_date_;
  bool last_date_on_graphics_ = false;  // the screen the last date went to
};

}  // namespace qvr::shell
