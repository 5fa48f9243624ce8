/*
 * Plays key strokes into whole program runs and checks what the two event dialogs show and hand
 * on. EventsRun replaces the display and the location selection with callbacks that record
 * requests and count calls. Each test writes its script first, then starts the run, and checks the
 * results afterwards. What is on the screen has to be captured by script steps during the run,
 * because the dialog has closed by the time the checks are made.
 */
#include "main/shell/event_selection_dialogs.h"

#include <gtest/gtest.h>

#include "common/day_number.h"
#include "main/shell/shell_test_support.h"

namespace qvr::shell {
namespace {

using testing::contains;
using testing::ProgramRun;
namespace keys = platform::keys;

// The name is filled with spaces to 42 characters. The last event number is what the dialog offers
// as the most recent.
database::ActiveLocation location_with(int last_event_number) {
  database::ActiveLocation active;
  active.name = "Plant A" + std::string(35, ' ');
  active.site_id = "0001";
  active.last_event_number = last_event_number;
  return active;
}

// A run with an active location whose event display only records what it was asked for.
struct EventsRun {
  explicit EventsRun(std::string_view name,
                     std::optional<database::ActiveLocation> active = location_with(120))
      : run(name) {
    // The callbacks hold this object's address, so an EventsRun must stay where it was made until
    // its run has ended. The location is captured by value because the constructor's parameter is
    // gone when the callback is called.
    run.environment.wire_state = [this, active](ShellState& state) {
      if (active) state.active = *active;
      state.show_event = [this](ShellState&, const EventRequest& request) {
        requests.push_back(request);
      };
      // Counting without setting a location stands for a user who leaves the selection with
      // nothing chosen.
      state.select_location = [this](ShellState&) { ++selections; };
      beeps = &state.console.speaker();
    };
  }
  ProgramRun run;
  std::vector<EventRequest> requests;
  int selections = 0;
  platform::Speaker* beeps = nullptr;
};

TEST(ViewByNumber, NumbersThatAreNoEventShowTheMostRecent) {
  // With 120 events, 0, -5, 121 and an empty field fall back to 120. 7 and 120 are taken as typed,
  // the latter being the upper limit itself.
  for (const auto& [typed, shown] :
       {std::pair{"0", 120}, std::pair{"-5", 120}, std::pair{"121", 120}, std::pair{"", 120},
        std::pair{"7", 7}, std::pair{"120", 120}}) {
    EventsRun events("by_number");
    std::string prompt_row;
    events.run.script.key(keys::alt_letter('E'))
        .text("n")
        .then([&] { prompt_row = events.run.row(11); })
        .text(typed)
        .key(keys::kEnter);

    events.run.run("/PDLOAD");

    // Screen columns count from 1 and string positions from 0. The window starts at column 14 and
    // the text at its column 3, which is screen column 16 and position 15.
    EXPECT_EQ(prompt_row.substr(15, 39), "Enter event number (Most recent is 120)");
    ASSERT_EQ(events.requests.size(), 1u) << typed;
    EXPECT_EQ(events.requests[0], (EventRequest{shown, 0, 0})) << typed;
  }
}

TEST(ViewByNumber, CancelAndEscHandNothingOn) {
  // Esc closes the dialog at once. In the Tab case the first Tab moves from the field to "View",
  // the second to "Cancel", and Enter presses it. The 7 typed before would be a valid event, so an
  // empty list shows that it was dropped.
  for (int close_key : {keys::kEsc, keys::kTab}) {
    EventsRun events("by_number_cancel");
    events.run.script.key(keys::alt_letter('E')).text("n").text("7").key(close_key);
    if (close_key == keys::kTab)
      events.run.script.key(keys::kTab).key(keys::kEnter);  // to "Cancel"

    events.run.run("/PDLOAD");

    EXPECT_TRUE(events.requests.empty());
  }
}

TEST(ViewByDateAndTime, AcceptedMomentsGoToTheDisplay) {
  struct Case {
    const char* typed;
    std::int32_t day;
    std::int32_t hundredths;
  };
  // The times are in hundredths of a second: 14:30 is 52200 seconds, and 7 alone means 7 hours, or
  // 25200 seconds.
  const Case cases[] = {
      {"12/25/94", day_number(12, 25, 1994), 0},
      {"12/25/94,14:30", day_number(12, 25, 1994), 5'220'000},
      {"2/29/96,7", day_number(2, 29, 1996), 2'520'000},
  };
  for (const Case& c : cases) {
    EventsRun events("by_moment");
    std::string prompt_row;
    events.run.script.key(keys::alt_letter('E'))
        .text("d")
        .then([&] { prompt_row = events.run.row(11); })
        .text(c.typed)
        .key(keys::kEnter);

    events.run.run("/PDLOAD");

    // This window starts at column 16, two further right than the one for numbers, so its text
    // begins at position 17.
    EXPECT_EQ(prompt_row.substr(17, 23), "Enter MM/DD/YY,hh:mm:ss");
    ASSERT_EQ(events.requests.size(), 1u) << c.typed;
    EXPECT_EQ(events.requests[0], (EventRequest{-1, c.day, c.hundredths})) << c.typed;
  }
}

TEST(ViewByDateAndTime, RefusedMomentsBeepNameTheWrongPartAndStay) {
  for (const auto& [typed, message] :
       {std::pair{"2/30/94", "Invalid Date."}, std::pair{"2/29/95", "Invalid Date."},
        std::pair{"12-25-94", "Invalid Date."}, std::pair{"12/25/94,25:00", "Invalid Time."}}) {
    EventsRun events("by_moment_refused");
    std::string alert_row;
    int beeps_at_alert = 0;
    bool dialog_still_open = false;
    // Enter submits the refused text and brings up the alert, Space closes the alert, and Esc then
    // leaves the dialog. The step between Space and Esc is the one that proves the dialog outlived
    // the alert.
    events.run.script.key(keys::alt_letter('E'))
        .text("d")
        .text(typed)
        .key(keys::kEnter)
        .then([&] {
          alert_row = events.run.row(10);
          // The count is taken while the alert is up, so that later keys cannot add to it.
          beeps_at_alert = events.beeps->beep_count();
        })
        .key(keys::kSpace)
        .then([&] { dialog_still_open = contains(events.run.row(11), "Enter MM/DD/YY,hh:mm:ss"); })
        .key(keys::kEsc);

    events.run.run("/PDLOAD");

    // The alert's inside is rows 10 to 12, columns 24 to 55; its first line holds the text.
    EXPECT_TRUE(contains(alert_row.substr(23, 32), message)) << typed << ": " << alert_row;
    EXPECT_EQ(beeps_at_alert, 1) << typed;
    EXPECT_TRUE(dialog_still_open) << typed;
    EXPECT_TRUE(events.requests.empty()) << typed;
  }
}

TEST(EventSelection, WithoutAnActiveLocationTheSelectionRunsAndNothingElse) {
  // Without a location in the state the menu entry must call the selection once and then stop, as
  // the counting callback provides none.
  EventsRun events("no_location", std::nullopt);
  bool dialog_seen = false;
  events.run.script.key(keys::alt_letter('E')).text("n").then([&] {
    dialog_seen = contains(events.run.screen(), "Enter event number");
  });

  events.run.run("/PDLOAD");

  EXPECT_EQ(events.selections, 1);
  EXPECT_FALSE(dialog_seen);
  EXPECT_TRUE(events.requests.empty());
}

}  // namespace
}  // namespace qvr::shell
