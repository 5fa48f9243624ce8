/*
 * Runs the two event selection windows and passes the chosen event or moment to the display. Both
 * make sure of an active location first, then build a window, run it and read the edit field once
 * "View" ends the run. The typed text is judged by the functions of event_selection, and the
 * resulting EventRequest is stored in the shell state before the display callback gets it. A
 * number is never refused, whereas a refused moment raises an alert and leaves its window open for
 * another try.
 */
#include "main/shell/event_selection_dialogs.h"

#include <variant>

#include "common/basic_text.h"
#include "main/shell/event_selection.h"
#include "main/ui/ui.h"

namespace qvr::shell {

namespace {

// True when there is an active location, after offering the selection when there was none.
bool have_active_location(ShellState& state) {
  // Presence is tested again after the callback because the selection can end without a location.
  // An unset callback counts as no selection.
  if (state.active.present()) return true;
  if (state.select_location) state.select_location(state);
  return state.active.present();
}

void hand_to_display(ShellState& state, const EventRequest& request) {
  // The request is stored first, so show_event already finds it in the state, and it is kept even
  // when no display is connected.
  state.last_event_request = request;
  if (state.show_event) state.show_event(state, request);
}

}  // namespace

std::string event_number_prompt(int most_recent) {
  // There is no space after "is" because number_text puts one in front of a number that is not
  // negative.
  return "Enter event number (Most recent is" + number_text(static_cast<long>(most_recent)) + ")";
}

void view_by_number(ShellState& state) {
  if (!have_active_location(state)) return;
  const int most_recent = state.active.last_event_number;
  ui::Window window(state.ui, {10, 14, 14, 65});
  window.text(2, 3, event_number_prompt(most_recent));
  window.frame(1, 44, 3, 51);
  ui::EditField& number = window.edit_field(2, 46, 4, 4);
  ui::PushButton& view = window.button(5, 3, "View");
  window.button(5, 41, "Cancel");
  // With "View" as the default button, Enter in the edit field is enough to accept the text.
  window.set_default(view);
  const ui::RunResult result = window.run();
  if (!result.is(view)) return;
  // The two zeros are the day and time, which a request by number does not use.
  hand_to_display(state, EventRequest{event_number_from_field(number.text(), most_recent), 0, 0});
}

void view_by_date_and_time(ShellState& state) {
  if (!have_active_location(state)) return;
  ui::Window window(state.ui, {10, 16, 14, 64});
  window.text(2, 3, kEnterMomentText);
  window.frame(1, 28, 3, 48);
  ui::EditField& moment_field = window.edit_field(2, 30, 18, 30);
  ui::PushButton& view = window.button(5, 3, "View");
  window.button(5, 38, "Cancel");
  window.set_default(view);
  // The window lives outside the loop, so after an alert the same dialog runs again. Leaving by
  // anything but "View" ends the loop without a request.
  for (;;) {
    const ui::RunResult result = window.run();
    if (!result.is(view)) return;
    const auto moment = parse_search_moment(moment_field.text());
    if (const auto* error = std::get_if<MomentError>(&moment)) {
      ui::alert(state.ui, moment_error_text(*error), {.where = ui::Rect{10, 24, 12, 55}});
      continue;
    }
    const SearchMoment& found = std::get<SearchMoment>(moment);
    // The event number -1 sets a request by moment apart from one by number.
    hand_to_display(state, EventRequest{-1, found.program_day, found.hundredths});
    return;
  }
}

}  // namespace qvr::shell
