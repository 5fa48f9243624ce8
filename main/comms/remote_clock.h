// "Set 432 Clock" of the remote session: reads the remote's date and time, lets the user
// change them in a small window and writes them back, checking the remote's echo.
//
// Dates are written mm/dd/yy and times hh, hh:mm or hh:mm:ss. The remote counts days from
// 1 January 1986 (day 0) and the time of day in hundredths of a second. A two-digit year 86
// to 99 is 1986 to 1999 and 00 to 79 is 2000 to 2079, so a remote whose clock has passed 1999
// can be shown and set again; 80 to 85 lie before the remote's first day and are refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qvr::comms {

class RemoteSession;

// The remote day number of a date text "mm/dd/yy"; nothing unless it is a calendar date in
// that form within the remote's range.
std::optional<std::int32_t> remote_day_from_text(std::string_view text);

// Hundredths of a time text "hh", "hh:mm" or "hh:mm:ss" (one or two digits a part; hours 0
// to 23, minutes and seconds 0 to 59); nothing for anything else.
std::optional<std::int32_t> remote_time_from_text(std::string_view text);

// Runs the Set 432 Clock item over the session's link.
void run_set_remote_clock(RemoteSession& session);

namespace clock_text {
inline constexpr std::string_view kWindowTitle = "Remote 432 Clock";
inline constexpr std::string_view kNoResponse = "No response from ";
inline constexpr std::string_view kSetError = "Error setting remote's clock.";
}  // namespace clock_text

}  // namespace qvr::comms
