/*
 * Runs the whole program against scripted keys and a virtual clock, and tests the menus, help
 * viewer and status line on their own. A program test first queues its keys, pauses and checks in
 * run.script; they are played in order only when run.run starts the program with its switches. A
 * check inside then sees the screen as it stands at that step, and values stored there are
 * compared after the run. Screen rows and columns count from 1.
 */
#include <gtest/gtest.h>

#include "main/shell/help_viewer.h"
#include "main/shell/main_menu.h"
#include "main/shell/shell_test_support.h"
#include "main/shell/status_line.h"
#include "main/ui/ui_test_support.h"
#include "testkit/cells.h"

namespace qvr::shell {
namespace {

namespace fs = std::filesystem;
using testing::contains;
using testing::ProgramRun;
namespace keys = platform::keys;

constexpr std::uint8_t kBar = 0xB3;

TEST(MainLoop, ExitEndsOnlyWithYesConfirm) {
  ProgramRun run("exit");
  // The step after "y" must not be reached, because the program has ended by then, so a script
  // with a step left over is the expected outcome.
  run.script_must_finish = false;
  bool running_after_cancel = false;
  bool waited_after_confirm = false;
  run.script.key(keys::alt_letter('X'))
      .then([&] { EXPECT_TRUE(contains(run.screen(), "Yes: Confirm")); })
      .text("n")
      .then([&] { running_after_cancel = contains(run.row(1), "Locations"); })
      .key(keys::alt_letter('X'))
      .text("y")
      .then([&] { waited_after_confirm = true; });

  run.run("/PDLOAD");

  EXPECT_TRUE(running_after_cancel);
  EXPECT_FALSE(waited_after_confirm) << "Yes: Confirm ends the program at once";
}

TEST(MainLoop, StatusLineShowsDateLocationAndATickingClock) {
  ProgramRun run("status");
  const std::uint8_t clock_colours = platform::make_attribute(0, 2);
  run.script
      .then([&] {
        EXPECT_EQ(testkit::cells(run.text(), 25, 3, 15), "Tue 06 Dec 1994");
        EXPECT_EQ(run.cell(25, 20).character, kBar);
        EXPECT_EQ(testkit::cells(run.text(), 25, 23, 18), "No Active Location");
        EXPECT_EQ(run.cell(25, 68).character, kBar);
        EXPECT_EQ(testkit::cells(run.text(), 25, 71, 8), "12:00:00");
        EXPECT_EQ(run.cell(25, 3).attribute, clock_colours);
        EXPECT_EQ(run.cell(25, 71).attribute, clock_colours);
        EXPECT_EQ(testkit::cells(run.text(), 1, 70, 9), "Help = F1");
      })
      .idle(2.5)
      .then([&] { EXPECT_EQ(testkit::cells(run.text(), 25, 71, 8), "12:00:02"); });

  run.run("/PDLOAD");
}

TEST(MainLoop, AtMidnightTheDateChangesOtherwiseOnlyTheTimeIsRewritten) {
  // The start time is in hundredths of a second since midnight: 23:59:58 is 86398 seconds, or
  // 8639800. Two pauses of one second reach 23:59:59 and then the new day. The '#' outlives the
  // first tick and goes with the second, when the date changes.
  ProgramRun run("midnight", true, {{1994, 12, 6}, (23 * 3600 + 59 * 60 + 58) * 100});
  run.script
      .then([&] {
        // A cell of the date field marked: a tick that rewrote the date would overwrite it.
        run.console->display().text().set_cell(25, 3, {'#', run.cell(25, 3).attribute});
      })
      .idle(1.0)
      .then([&] {
        EXPECT_EQ(testkit::cells(run.text(), 25, 71, 8), "23:59:59");
        EXPECT_EQ(testkit::cells(run.text(), 25, 3, 15), "#ue 06 Dec 1994");
      })
      .idle(1.0)
      .then([&] {
        EXPECT_EQ(testkit::cells(run.text(), 25, 71, 8), "00:00:00");
        EXPECT_EQ(testkit::cells(run.text(), 25, 3, 15), "Wed 07 Dec 1994");
      });

  run.run("/PDLOAD");
}

TEST(MainLoop, DiskFreeSpaceReportsTheCurrentDrive) {
  struct Case {
    std::uintmax_t free_bytes;
    const char* drive;
    const char* line;
  };
  // A Kb is 1024 bytes but a Meg is 1000 Kb, or 1024000 bytes: 5000000 / 1024000 gives 4.88, and
  // 2048000 gives exactly 2, shown without decimals. 500000 bytes come out in Kb, as 500000 / 1024
  // = 488.28.
  for (const Case& c : {Case{5'000'000, "C", "Drive C: has 4.88 Meg free"},
                        Case{500'000, "C", "Drive C: has 488.28 Kb free"},
                        Case{2'048'000, "D", "Drive D: has 2 Meg free"}}) {
    ProgramRun run("disk_free");
    run.free_disk_bytes = c.free_bytes;
    run.free_memory_bytes = 654'321;
    run.environment.settings = platform::Settings::parse(std::string("CURRENT=") + c.drive);
    std::string screen;
    run.script.key(keys::alt_letter('D'))
        .text("f")
        .then([&] { screen = run.screen(); })
        .key(keys::kSpace);

    run.run("/PDLOAD");

    EXPECT_TRUE(contains(screen, c.line)) << screen;
    EXPECT_TRUE(contains(screen, "Free DOS RAM is 654321 Bytes")) << screen;
  }
}

TEST(MainLoop, F1OpensTheCurrentTopicAndEscPutsTheScreenBack) {
  ProgramRun run("help_key");
  // The expected page is read from the run's own directory, so the rows and columns checked follow
  // the page's size. The title stands in the frame, one row above the window, and the button on
  // the window's last row.
  const HelpFile help = *HelpFile::load(run.directory);
  const HelpPage page = std::get<HelpPage>(help.show(1));
  const TextArea& area = page.window;
  std::string before;
  run.script.then([&] { before = run.screen(); })
      .key(keys::kF1)
      .then([&] {
        EXPECT_TRUE(contains(run.row(area.top_row - 1), "HELP"));
        EXPECT_EQ(testkit::cells(run.text(), area.top_row, area.left_column,
                                 static_cast<int>(page.lines[0].size())),
                  page.lines[0]);
        EXPECT_TRUE(contains(run.row(area.bottom_row), "< Resume >"));
      })
      .key(keys::kEsc)
      .then([&] { EXPECT_EQ(run.screen(), before); });

  run.run("/PDLOAD");
}

TEST(MainLoop, EventsItemsResetTheScalesSuspendF1AndTheHelpTopicReturnsTo1) {
  ProgramRun run("dispatch");
  std::optional<RunState> seen;
  int topic_after = 0;
  // These values are the opposite of what the Events menu must leave behind, so a reset that does
  // not happen is noticed.
  run.environment.wire_state = [](ShellState& state) {
    state.run.plot_data_valid = true;
    state.run.trend_plot_scale.automatic = false;
    state.run.event_display_scale.automatic = false;
  };
  // The first handler copies the run state before it changes the topic, which shows what was
  // already reset when the item was called. The second runs after the topic was set to 7. Since
  // topic_after starts at 0, it ends as 1 only if that handler ran and the topic had been put back
  // before it.
  run.environment.wire_menu = [&](MenuTable& table) {
    table.set(kEventsMenu, items::kChangeDefaultFrequency, [&](ShellState& state) {
      seen = state.run;
      state.run.help_topic = 7;
    });
    table.set(kLocationsMenu, items::kLocationSize,
              [&](ShellState& state) { topic_after = state.run.help_topic; });
  };
  run.script.key(keys::alt_letter('E')).text("c").key(keys::alt_letter('L')).text("l");

  run.run("/PDLOAD");

  ASSERT_TRUE(seen);
  EXPECT_FALSE(seen->plot_data_valid);
  EXPECT_TRUE(seen->trend_plot_scale.automatic);
  EXPECT_TRUE(seen->event_display_scale.automatic);
  EXPECT_TRUE(seen->help_key_suspended);
  EXPECT_EQ(topic_after, 1);
}

TEST(MainMenu, ItemsSeparatorsAndHotLetters) {
  const std::vector<ui::Menu> menus = main_menus();
  ASSERT_EQ(menus.size(), 6u);
  // Each title and item with its hot letter, '-' for separators.
  const std::vector<std::string> expected = {
      "L:Locations S:Select Active Location - B:Backup Location R:Restore Location "
      "n:Rename Location D:Delete Location - L:Location Size",
      "S:Summaries R:RMS/Impulse Plot F:Frequency Plot S:Sensor Plot",
      "E:Events N:View By Number D:View By Date And Time - C:Change Default Frequency",
      "D:Disk 4:Read 433 Data Disk - F:Disk Free Space",
      "C:Communications M:Modem Connection D:Direct Connection - C:Change Parameters - "
      "P:Printer Setup",
      "x:Exit Y:Yes: Confirm N:No: Cancel",
  };
  // hot_position counts from 1: "Rename Location" has 3 and so the letter n, as R belongs to
  // "Restore Location" in the same menu, and "Read 433 Data Disk" has 6, its first 4.
  auto hot = [](const std::string& text, int position) {
    return text.substr(static_cast<std::size_t>(position - 1), 1) + ":" + text;
  };
  for (std::size_t m = 0; m < menus.size(); ++m) {
    std::string listed = hot(menus[m].title, menus[m].hot_position);
    for (const ui::MenuItem& item : menus[m].items) {
      listed += " " + (item.separator() ? std::string("-") : hot(item.text, item.hot_position));
    }
    EXPECT_EQ(listed, expected[m]);
  }
}

TEST(HelpViewer, WhatATopicShowsAndTheScreenPutBack) {
  const HelpFile help = *HelpFile::load(fs::path(QVR_BINARY_DIR));
  const TextArea page19 = std::get<HelpPage>(help.show(19)).window;
  struct Case {
    int topic;
    int beeps;
    int row;  // where the text is seen while the window is up
    const char* text;
  };
  // Row 0 marks a topic that opens no window; row 1 is then compared in its place.
  const Case cases[] = {
      {0, 1, 0, nullptr},
      {19, 0, page19.top_row - 1, "HELP"},
      {20, 0, 12, "Help not yet available."},
  };
  for (const Case& c : cases) {
    platform::VirtualClock clock;
    platform::TextBuffer screen;
    testing::ProgramScript input;
    ui::Context ui(screen, input, &clock);
    int beeps = 0;
    ui.on_beep = [&] { ++beeps; };
    std::string seen;
    const std::string before = screen.row_text(c.row > 0 ? c.row : 1);
    // The check step runs while the window waits for a key, and Space then closes it. Topic 0
    // returns without reading any input, so its steps are left over and input.done() stays false.
    input.then([&] { seen = screen.row_text(c.row > 0 ? c.row : 1); }).key(keys::kSpace);

    show_help_page(ui, help, c.topic);

    EXPECT_EQ(beeps, c.beeps) << c.topic;
    if (c.text != nullptr) {
      EXPECT_TRUE(contains(seen, c.text)) << c.topic << ": " << seen;
      EXPECT_TRUE(input.done()) << c.topic << ": Space closes it";
    } else {
      EXPECT_FALSE(input.done()) << "topic 0 waits for nothing";
    }
    EXPECT_EQ(screen.row_text(c.row > 0 ? c.row : 1), before) << c.topic;
  }
  // The alert of topic 20 stands in rows 12 to 14, columns 23 to 57: its frame just outside.
  platform::VirtualClock clock;
  platform::TextBuffer screen;
  testing::ProgramScript input;
  ui::Context ui(screen, input, &clock);
  input
      .then([&] {
        EXPECT_EQ(screen.cell(11, 22).character, 0xC9);
        EXPECT_EQ(screen.cell(15, 58).character, 0xBC);
      })
      .key(keys::kSpace);
  show_help_page(ui, help, 20);
}

TEST(StatusLine, SessionClockCountsFromZeroAndGivesTheTimeOfDayBack) {
  platform::VirtualClock clock({{1994, 12, 6}, 9 * 360000});
  platform::DisplayAdapter display;
  StatusLine status(display, clock);
  status.redraw("Plant A" + std::string(35, ' '));
  // substr counts from 0, so 70 is column 71, where the time starts, and 22 below is column 23,
  // where the location starts.
  auto time_field = [&] { return display.text().row_text(25).substr(70, 8); };
  EXPECT_EQ(display.text().row_text(25).substr(22, 7), "Plant A");

  status.start_session_clock();
  EXPECT_EQ(time_field(), "00:00:00");
  clock.advance(1);
  status.tick();
  EXPECT_EQ(time_field(), "00:00:01");
  // The time of day went on during the session: 09:00:00 plus the one second advanced. Starting
  // and stopping repaint the field themselves, while the passing second needs a tick to be seen.
  status.stop_session_clock();
  EXPECT_EQ(time_field(), "09:00:01");
}

}  // namespace
}  // namespace qvr::shell

namespace qvr::shell {
namespace {

// Whether any pixel of text cell (row, column) of the graphics screen has the colour.
bool cell_has_colour(const platform::DisplayAdapter& display, int row, int column, int colour) {
  // A cell is 8 pixels wide and 14 high, with pixels counted from 0: row 25, column 4 covers y 336
  // to 349 and x 24 to 31.
  for (int y = (row - 1) * 14; y < row * 14; ++y) {
    for (int x = (column - 1) * 8; x < column * 8; ++x) {
      if (display.pixel(x, y) == colour) return true;
    }
  }
  return false;
}

TEST(StatusLine, OnAGraphicsScreenTheClockIsDrawnOneColumnInward) {
  platform::VirtualClock clock({{1994, 12, 6}, 9 * 360000});
  platform::DisplayAdapter display;
  StatusLine status(display, clock);
  status.redraw(std::string(42, ' '));
  // The line was last drawn in text mode, so the next tick has to draw the date as well as the
  // time, although the day is still the same.
  display.set_mode(platform::VideoMode::Graphics);

  clock.advance(1);
  status.tick();

  // In text mode the date starts in column 3 and the time ends in column 78; here both of these
  // columns must stay free of the colour.
  EXPECT_TRUE(cell_has_colour(display, 25, 4, 2)) << "the date from column 4";
  EXPECT_FALSE(cell_has_colour(display, 25, 3, 2));
  EXPECT_TRUE(cell_has_colour(display, 25, 77, 2)) << "the time in columns 70 to 77";
  EXPECT_FALSE(cell_has_colour(display, 25, 78, 2));
  EXPECT_FALSE(cell_has_colour(display, 24, 4, 2)) << "nothing outside row 25";

  // A display clears its graphics screen and draws a new one without a change of mode (a
  // trend plot after the event display it opened): the next tick brings the date back.
  display.clear_graphics(0);
  clock.advance(1);
  status.tick();
  EXPECT_TRUE(cell_has_colour(display, 25, 4, 2)) << "the date again after the screen was cleared";
}

}  // namespace
}  // namespace qvr::shell
