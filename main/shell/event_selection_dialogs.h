// The two dialogs of the Events menu that choose where the event display opens: by event
// number, or by a moment in time from which the display searches.
#pragma once

#include "main/shell/shell_state.h"

namespace qvr::shell {

inline constexpr const char* kEnterMomentText = "Enter MM/DD/YY,hh:mm:ss";

// Both first need an active location: without one they run state.select_location and end
// when there is still none. On "View" they store the request in state.last_event_request,
// hand it to state.show_event and close.
void view_by_number(ShellState& state);
void view_by_date_and_time(ShellState& state);

// "Enter event number (Most recent is 120)".
std::string event_number_prompt(int most_recent);

}  // namespace qvr::shell
