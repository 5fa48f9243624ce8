// What the user sees of the text screens, checked cell by cell: the order of the start-up
// steps, the places of the event selection dialogs' controls, the status line in both colour
// sets, the help window on screen, and what the dispatch of a menu item leaves alone.
#include <gtest/gtest.h>

#include <cstring>

#include "common/day_number.h"
#include "main/database/location_dialogs.h"
#include "main/shell/event_selection_dialogs.h"
#include "main/shell/help_viewer.h"
#include "main/shell/main_menu.h"
#include "main/shell/shell_test_support.h"
#include "main/ui/colours.h"
#include "testkit/cells.h"

namespace qvr::shell {
namespace {

namespace fs = std::filesystem;
using testing::contains;
using testing::ProgramRun;
namespace keys = platform::keys;

// Code page 437 frame characters.
constexpr std::uint8_t kDoubleTopLeft = 0xC9;
constexpr std::uint8_t kDoubleBottomRight = 0xBC;
constexpr std::uint8_t kSingleTopLeft = 0xDA;
constexpr std::uint8_t kSingleBottomRight = 0xD9;
constexpr std::uint8_t kVertical = 0xB3;

// Gives the name its fixed width by adding blanks; a longer name would be cut at that width by the
// same resize.
database::ActiveLocation location(std::string name, int last_event_number) {
  database::ActiveLocation active;
  name.resize(database::kLocationNameWidth, ' ');
  active.name = name;
  active.site_id = "0001";
  active.last_event_number = last_event_number;
  return active;
}

TEST(StartUpOrder, ConfigFileAfterTheMemoryWarningAndBeforeTheHelpText) {
  // Low memory and no help file: the warning comes before .\433QVR.CNF is made, the file is
  // made before the help text is read, and the help alert (with its beep) ends the program.
  ProgramRun run("order", false);
  run.script_must_finish = false;
  run.free_memory_bytes = 100u * 1024u;
  // Starts at the value the test must not end with, so a script step that never ran fails the
  // check instead of passing it.
  bool config_at_warning = true;
  int beeps_at_warning = 0;
  std::uintmax_t config_size_at_help_alert = 0;
  int beeps_at_help_alert = 0;
  std::string help_alert_row;
  std::uint8_t top_left = 0;
  std::uint8_t bottom_right = 0;
  run.script
      .then([&] {
        config_at_warning = fs::exists(run.directory / "433QVR.CNF");
        beeps_at_warning = run.console->speaker().beep_count();
        EXPECT_TRUE(contains(run.screen(), "W A R N I N G  !"));
      })
      .key(keys::kSpace)
      .then([&] {
        std::error_code ec;
        // The error_code form does not throw when the file is missing: it returns the largest
        // uintmax_t value, which then fails the comparison with 422.
        config_size_at_help_alert = fs::file_size(run.directory / "433QVR.CNF", ec);
        beeps_at_help_alert = run.console->speaker().beep_count();
        help_alert_row = run.row(12);
        top_left = run.cell(11, 16).character;
        bottom_right = run.cell(15, 63).character;
      })
      .key(keys::kSpace);

  run.run("/PDLOAD");

  EXPECT_FALSE(config_at_warning);
  EXPECT_EQ(config_size_at_help_alert, 422u);
  // Beeps are counted as a difference because the speaker's count runs on from the warning; only
  // what was added between the two script steps belongs to the help alert.
  EXPECT_EQ(beeps_at_help_alert - beeps_at_warning, 1) << "the help alert beeps";
  // Rows 12 to 14, columns 17 to 62: the frame just outside.
  EXPECT_TRUE(contains(help_alert_row.substr(16, 46), "File 433QVR.HLP damaged/missing."))
      << help_alert_row;
  EXPECT_EQ(top_left, kDoubleTopLeft);
  EXPECT_EQ(bottom_right, kDoubleBottomRight);
}

// A run with an active location whose event display only records what it was asked for.
struct EventsRun {
  // Both lambdas hold this, and they run later, during run.run(). The object must therefore stay
  // where it was made: a copy or a move would leave them recording into the old one.
  EventsRun(std::string_view name, int last_event_number) : run(name) {
    run.environment.wire_state = [this, last_event_number](ShellState& state) {
      state.active = location("Plant A", last_event_number);
      state.show_event = [this](ShellState&, const EventRequest& request) {
        requests.push_back(request);
      };
    };
  }
  ProgramRun run;
  std::vector<EventRequest> requests;
};

// A text expected on the screen, with the 1-based row and column of its first character.
struct CellText {
  int row;
  int column;
  const char* text;
};

TEST(EventDialogsOnScreen, ControlsStandWhereTheWindowLinesAndColumnsPutThem) {
  // View By Number: inside rows 10 to 14, columns 14 to 65. View By Date And Time: rows 10
  // to 14, columns 16 to 64. Window line l is row 9 + l, column c is column 13 + c or 15 + c.
  struct Case {
    char hot_letter;
    std::vector<CellText> texts;
    // Screen cells of the top left and bottom right corners of the single-line frame round the
    // entry field. The field's own row is 11, between the frame rows 10 and 12.
    int frame_top_row, frame_left, frame_bottom_row, frame_right;
    int field_column;
    int field_width;
  };
  const Case cases[] = {
      {'n',
       {{11, 16, "Enter event number (Most recent is 9999)"},
        {14, 16, "< View >"},
        {14, 54, "< Cancel >"}},
       10,
       57,
       12,
       64,
       59,
       4},
      {'d',
       {{11, 18, "Enter MM/DD/YY,hh:mm:ss"}, {14, 18, "< View >"}, {14, 53, "< Cancel >"}},
       10,
       43,
       12,
       63,
       45,
       18},
  };
  for (const Case& c : cases) {
    EventsRun events("dialog_places", 9999);
    std::string field_row;
    std::string frame_row;
    events.run.script.key(keys::alt_letter('E'))
        .text(std::string(1, c.hot_letter))
        .then([&] {
          // These checks have to run inside the script, while the dialog is open; once Esc has
          // been played, the screen no longer holds it.
          for (const CellText& t : c.texts) {
            EXPECT_EQ(testkit::cells(events.run.text(), t.row, t.column,
                                     static_cast<int>(std::strlen(t.text))),
                      t.text)
                << c.hot_letter << " at " << t.row << "," << t.column;
          }
          EXPECT_EQ(events.run.cell(c.frame_top_row, c.frame_left).character, kSingleTopLeft)
              << c.hot_letter;
          EXPECT_EQ(events.run.cell(c.frame_bottom_row, c.frame_right).character,
                    kSingleBottomRight)
              << c.hot_letter;
          EXPECT_EQ(events.run.cell(11, c.frame_right).character, kVertical) << c.hot_letter;
        })
        .text(std::string(static_cast<std::size_t>(c.field_width), '8'))
        .then([&] { field_row = events.run.row(11); })
        .key(keys::kEsc);

    events.run.run("/PDLOAD");

    // The typed digits fill the field's visible cells exactly, between its frame's sides.
    EXPECT_EQ(field_row.substr(static_cast<std::size_t>(c.field_column - 1),
                               static_cast<std::size_t>(c.field_width)),
              std::string(static_cast<std::size_t>(c.field_width), '8'))
        << c.hot_letter << ": " << field_row;
    // Columns are 1-based and string indexes 0-based, so column - 2 is the cell just left of the
    // field. For the number field that is index 57, screen column 58: it must stay blank between
    // the frame side in column 57 and the first digit in column 59.
    EXPECT_EQ(field_row[static_cast<std::size_t>(c.field_column - 2)], ' ') << c.hot_letter;
  }
}

// The moment typed is 17 characters long, so 13 blanks bring it to exactly 30 and both nines fall
// beyond the limit. The expected time is 14 * 3600 + 30 * 60 = 52,200 seconds, or 5,220,000
// hundredths. A search by moment carries event number -1, while a search by number leaves day and
// time at 0.
TEST(EventDialogsOnScreen, FieldsTakeFourDigitsAndThirtyCharacters) {
  // A fifth digit is refused, so 12345 asks for event 1234; the thirty-first character of a
  // moment is refused, so trailing blanks up to thirty and then "99" leave the time 14:30:00.
  struct Case {
    char hot_letter;
    std::string typed;
    EventRequest expected;
  };
  const Case cases[] = {
      {'n', "12345", {1234, 0, 0}},
      {'d',
       "12/25/94,14:30:00" + std::string(13, ' ') + "99",
       {-1, day_number(12, 25, 1994), 5'220'000}},
  };
  for (const Case& c : cases) {
    // With 9999 as the last event number, 1234 lies within the existing events.
    EventsRun events("field_lengths", 9999);
    events.run.script.key(keys::alt_letter('E'))
        .text(std::string(1, c.hot_letter))
        .text(c.typed)
        .key(keys::kEnter);

    events.run.run("/PDLOAD");

    // ASSERT rather than EXPECT, because the next line reads requests[0], which does not exist if
    // the dialog asked for nothing.
    ASSERT_EQ(events.requests.size(), 1u) << c.hot_letter;
    EXPECT_EQ(events.requests[0], c.expected) << c.hot_letter;
  }
}

// The name takes columns 23 to 64 of row 25 (23 + 42 - 1 = 64), so the X added to the 41
// characters lands in the last cell. Columns 65 to 67 must stay blank before the separator in
// column 68, which shows that a name of full length neither loses its end nor runs on.
TEST(StatusLineOnScreen, ColoursOfBothSetsAndAFullLengthName) {
  const std::string name = "Substation 14 - feeder 3 - transformer T2";  // 41 characters
  const std::string full_name = name + "X";                              // 42
  for (const auto& [line, set] : {std::pair{"/PDLOAD", ui::ColourSet::Colour},
                                  std::pair{"/PDLOAD /B", ui::ColourSet::Monochrome}}) {
    ProgramRun run("status_colours");
    run.environment.wire_state = [&](ShellState& state) { state.active = location(full_name, 10); };
    const ui::ColourTable table = ui::ColourTable::for_set(set);
    // The expected colours are taken from the same table the program uses, so the loop checks
    // which role each cell gets, not the colours themselves. The check after the loop ties the
    // monochrome pair to fixed values.
    const std::uint8_t clock_colours = platform::make_attribute(table[0], table[2]);
    const std::uint8_t bar_colours = ui::theme_for(set).menu_bar;
    run.script.then([&] {
      EXPECT_EQ(testkit::cells(run.text(), 25, 23, 42), full_name) << line;
      EXPECT_EQ(testkit::cells(run.text(), 25, 65, 3), "   ") << line;
      EXPECT_EQ(run.cell(25, 68).character, kVertical) << line;
      // These are the end cells of two stretches, 3 to 17 and 71 to 78. Their neighbours 2, 18, 70
      // and 79 are in the list below with the bar's colours, so a stretch one cell too long or too
      // short fails.
      for (int column : {3, 17, 71, 78})
        EXPECT_EQ(run.cell(25, column).attribute, clock_colours) << line << column;
      for (int column : {1, 2, 18, 20, 23, 64, 68, 70, 79, 80}) {
        EXPECT_EQ(run.cell(25, column).attribute, bar_colours) << line << " column " << column;
      }
    });

    run.run(line);
  }
  EXPECT_EQ(platform::make_attribute(ui::ColourTable::for_set(ui::ColourSet::Monochrome)[0],
                                     ui::ColourTable::for_set(ui::ColourSet::Monochrome)[2]),
            platform::make_attribute(0, 7))
      << "monochrome: black on white";
}

TEST(HelpWindowOnScreen, ATenByFortyPageOpensInRows7To18AndColumns21To60) {
  HelpSourcePage page{1, {}};
  for (int i = 1; i <= 10; ++i) {
    std::string line = "line " + std::to_string(i);
    // Dots fill each line to 40 characters, so the comparisons cover the whole inside width and a
    // line shifted or cut by one cell is noticed.
    line.resize(40, '.');
    page.lines.push_back(line);
  }
  page.lines[3] = std::string(40, '#');
  const auto image = build_help_image(std::vector<HelpSourcePage>{page});
  // The value is read just below and exists only if the build succeeded, so the test must stop
  // here otherwise.
  ASSERT_TRUE(image.ok()) << image.error();
  const HelpFile help(image.value());

  platform::VirtualClock clock;
  platform::TextBuffer screen;
  testing::ProgramScript input;
  ui::Context ui(screen, input, &clock);
  input
      .then([&] {
        EXPECT_EQ(screen.cell(6, 20).character, kDoubleTopLeft);
        EXPECT_EQ(screen.cell(19, 61).character, kDoubleBottomRight);
        EXPECT_TRUE(contains(screen.row_text(6), "HELP"));
        EXPECT_EQ(screen.row_text(7).substr(20, 40), page.lines[0]);
        EXPECT_EQ(screen.row_text(10).substr(20, 40), std::string(40, '#'));
        EXPECT_EQ(screen.row_text(16).substr(20, 40), page.lines[9]);
        // Window line 12 (h + 2), column 3.
        EXPECT_EQ(screen.row_text(18).substr(22, 10), "< Resume >");
      })
      .key(keys::kEnter);

  show_help_page(ui, help, 1);

  // The screen checks are steps of the script; if the viewer returned early, they would be skipped
  // without a failure. This shows that they all ran.
  EXPECT_TRUE(input.done());
}

// The Locations screens as the menu runs them, with an active location whose files need not
// exist: the windows open and close without touching the list.
MenuHandler location_screen(void (*screen)(database::LocationScreens&)) {
  // Only the function pointer is captured. The LocationScreens is made anew at each call from the
  // state that the handler receives, so one handler can serve any run.
  return [screen](ShellState& state) {
    database::LocationScreens screens{
        .ui = state.ui, .db = state.database, .active = state.active, .drives = state.drives};
    screen(screens);
  };
}

TEST(LocationDialogsOnScreen, WindowsAndLabelsWhereTheDialogsPutThem) {
  struct Case {
    char hot_letter;
    int left, right;  // inside columns; every dialog has rows 10 to 14
    const char* label;
    int beeps;  // on opening
  };
  const Case cases[] = {
      {'b', 19, 61, "Enter destination drive letter", 0},
      {'r', 21, 58, "Enter source drive letter", 0},
      {'n', 19, 61, "New name", 0},
      {'d', 19, 60, "Delete active location: Are you sure ?", 1},
  };
  for (const Case& c : cases) {
    ProgramRun run("location_windows");
    run.environment.wire_state = [](ShellState& state) { state.active = location("Plant A", 12); };
    // Each run wires all four screens, and the hot letter decides which one opens. The shell's own
    // table has no handlers for the Locations menu, so without this the choice would open nothing.
    run.environment.wire_menu = [](MenuTable& table) {
      table.set(kLocationsMenu, items::kBackupLocation,
                location_screen(database::run_backup_location));
      table.set(kLocationsMenu, items::kRestoreLocation,
                location_screen(database::run_restore_location));
      table.set(kLocationsMenu, items::kRenameLocation,
                location_screen(database::run_rename_location));
      table.set(kLocationsMenu, items::kDeleteLocation,
                location_screen(database::run_delete_location));
    };
    std::string label_row;
    // -1 is a count no case expects. Starting at 0 would let three of the four cases pass even if
    // the step that reads the speaker never ran.
    int beeps = -1;
    run.script.key(keys::alt_letter('L'))
        .text(std::string(1, c.hot_letter))
        .then([&] {
          EXPECT_EQ(run.cell(9, c.left - 1).character, kDoubleTopLeft) << c.hot_letter;
          EXPECT_EQ(run.cell(15, c.right + 1).character, kDoubleBottomRight) << c.hot_letter;
          label_row = run.row(11);
          beeps = run.console->speaker().beep_count();
        })
        .key(keys::kEsc)
        .then([&] {
          EXPECT_TRUE(contains(run.row(1), "Locations")) << c.hot_letter << ": Esc closes it";
        });

    run.run("/PDLOAD");

    // The substring starts one column right of the inside's left edge and is 4 characters longer
    // than the label, so the label may begin at any of five columns. For the backup dialog, with
    // left 19, these are columns 20 to 24.
    EXPECT_TRUE(contains(
        label_row.substr(static_cast<std::size_t>(c.left), std::strlen(c.label) + 4), c.label))
        << c.hot_letter << ": " << label_row;
    EXPECT_EQ(beeps, c.beeps) << c.hot_letter;
  }
}

// The alert opens over the dialog, and Space closes the alert alone: the dialog must still be
// there for another drive letter until Esc leaves it. The letter is typed in lower case and must
// still be recognised as the current drive C.
TEST(LocationDialogsOnScreen, BackupToTheCurrentDriveIsRefusedInItsOwnWindowAndStays) {
  ProgramRun run("backup_default_drive");
  run.environment.settings = platform::Settings::parse("CURRENT=C");
  run.environment.wire_state = [](ShellState& state) { state.active = location("Plant A", 12); };
  run.environment.wire_menu = [](MenuTable& table) {
    table.set(kLocationsMenu, items::kBackupLocation,
              location_screen(database::run_backup_location));
  };
  std::string alert_row;
  bool dialog_after = false;
  run.script.key(keys::alt_letter('L'))
      .text("b")
      .text("c")
      .key(keys::kEnter)
      .then([&] {
        alert_row = run.row(12);
        EXPECT_EQ(run.cell(11, 16).character, kDoubleTopLeft);
        EXPECT_EQ(run.cell(15, 63).character, kDoubleBottomRight);
        // Opening the backup dialog makes no sound, so this one beep comes from the alert.
        EXPECT_EQ(run.console->speaker().beep_count(), 1);
      })
      .key(keys::kSpace)
      .then([&] { dialog_after = contains(run.row(11), "Enter destination drive letter"); })
      .key(keys::kEsc);

  run.run("/PDLOAD");

  // Rows 12 to 14, columns 17 to 62.
  EXPECT_TRUE(contains(alert_row.substr(16, 46), "Can't backup to the default drive C:"))
      << alert_row;
  EXPECT_TRUE(dialog_after);
}

TEST(Dispatch, SummariesKeepThePlotDataButResetTheScalesAndSuspendF1) {
  // Only the Events items make the plot data invalid; a Summaries item reuses what the
  // trend plots loaded last time.
  ProgramRun run("summaries");
  // An optional tells "the handler never ran" apart from a state with default values. The handler
  // stores a copy because dispatch clears help_key_suspended as soon as the handler returns, so a
  // look at the live state afterwards would find it false.
  std::optional<RunState> seen;
  run.environment.wire_state = [](ShellState& state) {
    // Each value is the opposite of what a wrong dispatch would leave: plot data that must survive
    // starts valid, and scales that must be reset start fixed.
    state.run.plot_data_valid = true;
    state.run.trend_plot_scale.automatic = false;
    state.run.event_display_scale.automatic = false;
  };
  run.environment.wire_menu = [&](MenuTable& table) {
    table.set(kSummariesMenu, items::kFrequencyPlot, [&](ShellState& state) { seen = state.run; });
  };
  run.script.key(keys::alt_letter('S')).text("f");

  run.run("/PDLOAD");

  ASSERT_TRUE(seen);
  EXPECT_TRUE(seen->plot_data_valid);
  EXPECT_TRUE(seen->trend_plot_scale.automatic);
  EXPECT_TRUE(seen->event_display_scale.automatic);
  EXPECT_TRUE(seen->help_key_suspended);
}

// Both parts share one run on purpose: the Disk item comes after the Events item, so its help
// window also shows that dispatch lifted the suspension. Both flags start at the wrong answer, so
// a skipped step cannot pass.
TEST(Dispatch, F1IsDeadInsideAnEventsItemAndLiveInsideTheOthers) {
  EventsRun events("f1_in_items", 120);
  bool help_in_events_dialog = true;
  bool help_over_free_space = false;
  events.run.script.key(keys::alt_letter('E'))
      .text("n")
      .key(keys::kF1)
      .then([&] { help_in_events_dialog = contains(events.run.screen(), "HELP"); })
      .key(keys::kEsc)
      .key(keys::alt_letter('D'))
      .text("f")
      .key(keys::kF1)
      .then([&] { help_over_free_space = contains(events.run.screen(), "HELP"); })
      .key(keys::kEsc)
      .key(keys::kSpace);

  events.run.run("/PDLOAD");

  EXPECT_FALSE(help_in_events_dialog);
  EXPECT_TRUE(help_over_free_space);
}

}  // namespace
}  // namespace qvr::shell
