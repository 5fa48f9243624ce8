/*
 * Feeds scripted keys and clicks to a MenuBar that draws on an in-memory text screen, then checks
 * the returned choice and the screen cells. Most tests share a fixture whose bar is already drawn
 * above a patterned desktop, so leftovers of a closed menu show up. When a script runs out the
 * context reports quit, which ends run even if no item was chosen.
 */
#include "main/ui/menu_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "main/ui/canvas.h"
#include "main/ui/ui_test_support.h"

namespace qvr::ui {
namespace {

namespace keys = platform::keys;
using testing::ScriptedInput;

// The program's main menu bar, as its tables give it.
std::vector<Menu> main_menus() {
  // The tests depend on this order and these lengths: separators take numbers, and title lengths
  // decide the columns, giving 3, 15, 27 and 36 for the first four titles.
  return {
      {"Locations",
       1,
       {{"Select Active Location", 1},
        {"-"},
        {"Backup Location", 1},
        {"Restore Location", 1},
        {"Rename Location", 3},
        {"Delete Location", 1},
        {"-"},
        {"Location Size", 1}}},
      {"Summaries", 1, {{"RMS/Impulse Plot", 1}, {"Frequency Plot", 1}, {"Sensor Plot", 1}}},
      {"Events",
       1,
       {{"View By Number", 9},
        {"View By Date And Time", 9},
        {"-"},
        {"Change Default Frequency", 1}}},
      {"Disk", 1, {{"Read 433 Data Disk", 6}, {"-"}, {"Disk Free Space", 6}}},
      {"Communications",
       1,
       {{"Modem Connection", 1},
        {"Direct Connection", 1},
        {"-"},
        {"Change Parameters", 1},
        {"-"},
        {"Printer Setup", 1}}},
      {"Exit", 1, {{"Yes: Confirm", 1}, {"No: Cancel", 1}}},
  };
}

// Members are built in the order declared, so the screen and input must stand before the context
// that uses them, and the context before the bar.
struct MenuFixture : ::testing::Test {
  platform::TextBuffer screen;
  ScriptedInput input;
  Context ui{screen, input};
  MenuBar bar{ui, main_menus()};
  int helps = 0;

  MenuFixture() {
    screen.fill(2, 1, 25, 80, 0xB1, 0x17);  // a shaded desktop to cover and restore
    bar.set_right_text(70, "Help = F1");
    bar.draw();
    // Counts help requests from both F1 and clicks on the right text. A test may replace the hook.
    ui.on_help = [this] { ++helps; };
  }
  std::uint8_t attr(int row, int column) const { return screen.cell(row, column).attribute; }
  std::uint8_t ch(int row, int column) const { return screen.cell(row, column).character; }
};

TEST_F(MenuFixture, PulledDownMenuShowsFrameSeparatorsHotLettersAndRestoresOnEsc) {
  const Theme& t = ui.theme();
  // Taken with the bar drawn and no menu open, the state that Esc must bring back.
  platform::TextBuffer before = screen;
  std::optional<MenuChoice> choice;
  std::optional<platform::TextBuffer> open_screen;
  // F1 calls the help hook while the menu is open; it keeps a copy of the screen.
  ui.on_help = [&] { open_screen = screen; };
  input.keys({keys::alt_letter('L'), keys::kF1, keys::kEsc});
  choice = bar.run();
  EXPECT_FALSE(choice);
  // Stops the test here if the hook never ran, since the next line dereferences the copy.
  ASSERT_TRUE(open_screen);
  platform::TextBuffer& s = *open_screen;

  // substr counts from 0 and screen columns from 1, so index 69 in the next check is column 70.
  EXPECT_EQ(s.row_text(1).substr(0, 36), "  Locations   Summaries   Events   D");
  EXPECT_EQ(s.row_text(1).substr(69, 9), "Help = F1");
  EXPECT_EQ(s.cell(1, 3).attribute, t.menu_selected_hot);  // L of the open title
  EXPECT_EQ(s.cell(1, 4).attribute, t.menu_selected);
  EXPECT_EQ(s.cell(1, 15).attribute, t.menu_bar_hot);  // S of Summaries
  EXPECT_EQ(s.cell(1, 16).attribute, t.menu_bar);

  // Frame from row 2 to 11, columns 2 to 27 (the longest item and a blank each side).
  EXPECT_EQ(s.cell(2, 2).character, box::kTopLeft);
  // Column 27 is the left edge 2 plus 22 letters of "Select Active Location" plus 3.
  EXPECT_EQ(s.cell(2, 27).character, box::kTopRight);
  EXPECT_EQ(s.cell(11, 2).character, box::kBottomLeft);
  EXPECT_EQ(s.cell(11, 27).character, box::kBottomRight);
  EXPECT_EQ(s.row_text(3).substr(1, 26), "\xB3 Select Active Location \xB3");
  // Item n lies in row 2 + n, so the separator, item 2, is in row 4.
  EXPECT_EQ(s.cell(4, 2).character, box::kTeeLeft);  // separator
  EXPECT_EQ(s.cell(4, 10).character, box::kHorizontal);
  EXPECT_EQ(s.cell(4, 27).character, box::kTeeRight);

  // The first item is selected; hot letters stand out, the third letter of "Rename".
  EXPECT_EQ(s.cell(3, 4).attribute, t.menu_selected_hot);
  EXPECT_EQ(s.cell(3, 5).attribute, t.menu_selected);
  // Column 26 is the blank after the text: the highlight fills the row up to the frame.
  EXPECT_EQ(s.cell(3, 26).attribute, t.menu_selected);
  EXPECT_EQ(s.cell(5, 4).attribute, t.menu_hot);  // B of Backup
  EXPECT_EQ(s.cell(5, 5).attribute, t.menu);
  // "Rename Location" is item 5, in row 7; its text starts at column 4, so the third letter is at
  // column 6.
  EXPECT_EQ(s.cell(7, 6).character, 'n');
  EXPECT_EQ(s.cell(7, 6).attribute, t.menu_hot);
  EXPECT_EQ(s.cell(7, 4).attribute, t.menu);

  // Shadow: two columns right, one row below, characters kept.
  EXPECT_EQ(s.cell(5, 28).attribute, t.shadow);
  EXPECT_EQ(s.cell(5, 28).character, 0xB1);
  EXPECT_EQ(s.cell(12, 10).attribute, t.shadow);
  EXPECT_EQ(s.cell(2, 28).attribute, 0x17);  // the top row casts none

  EXPECT_EQ(screen.dump(), before.dump());
  // The cell comparison stops at the first difference and names its row and column.
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(screen.cell(r, c), before.cell(r, c)) << r << "," << c;
  }
}

// One script of keys and the choice it should give; no value means that run ends without one.
struct KeyCase {
  const char* name;
  std::vector<int> keys;
  std::optional<MenuChoice> expected;
};

TEST_F(MenuFixture, KeyboardChoosesByArrowsHotLettersAndNumbersItemsWithSeparators) {
  // In "left wraps to last menu", Left goes from menu 1 to 6, where item 1 is selected, and Down
  // moves to item 2, giving {6, 2}. In the last case no menu is open, so handle ignores both plain
  // keys.
  const std::vector<KeyCase> cases = {
      {"down skips separator",
       {keys::alt_letter('L'), keys::kDown, keys::kEnter},
       MenuChoice{1, 3}},
      {"up wraps to last", {keys::alt_letter('L'), keys::kUp, keys::kEnter}, MenuChoice{1, 8}},
      {"hot letter inside text", {keys::alt_letter('E'), 'd'}, MenuChoice{3, 2}},
      {"hot letter with Alt", {keys::alt_letter('E'), keys::alt_letter('N')}, MenuChoice{3, 1}},
      {"third letter hot", {keys::alt_letter('L'), 'N'}, MenuChoice{1, 5}},
      {"F10 then right", {keys::kF10, keys::kRight, keys::kRight, keys::kEnter}, MenuChoice{3, 1}},
      {"left wraps to last menu",
       {keys::alt_letter('L'), keys::kLeft, keys::kDown, keys::kEnter},
       MenuChoice{6, 2}},
      {"Alt of another title switches",
       {keys::alt_letter('L'), keys::alt_letter('D'), keys::kEnter},
       MenuChoice{4, 1}},
      {"end and home", {keys::alt_letter('C'), keys::kEnd, keys::kEnter}, MenuChoice{5, 6}},
      {"esc closes", {keys::alt_letter('S'), keys::kDown, keys::kEsc}, std::nullopt},
      {"unknown letter ignored", {keys::alt_letter('X'), 'q', keys::kEsc}, std::nullopt},
      {"plain letters on the bar do nothing", {'L', keys::kEnter}, std::nullopt},
  };
  for (const KeyCase& c : cases) {
    // A new input and context for each case keep the quit state of one script from ending the
    // next.
    ScriptedInput script;
    Context context(screen, script);
    MenuBar menu(context, main_menus());
    for (int k : c.keys) script.key(k);
    EXPECT_EQ(menu.run(), c.expected) << c.name;
  }
}

TEST_F(MenuFixture, DisabledItemsAreSkippedAndCannotBeChosen) {
  // Item 3 is "Backup Location". B then matches no enabled item, and Down from item 1 passes the
  // separator 2 and the disabled 3 to reach 4.
  bar.set_item_enabled(1, 3, false);
  input.keys({keys::alt_letter('L'), 'B', keys::kDown, keys::kEnter});
  EXPECT_EQ(bar.run(), (MenuChoice{1, 4}));
}

TEST_F(MenuFixture, MouseOpensChoosesClosesAndAsksForHelp) {
  // Click "Events" (columns 26 to 33 with its blanks), then "View By Date And Time" (row 4).
  input.click(1, 28);
  // Row 4 is the second row inside the frame, whose top is row 2, hence item 2.
  input.click(4, 30);
  EXPECT_EQ(bar.run(), (MenuChoice{3, 2}));

  // A click on a separator does nothing, a click outside closes the menu.
  input.click(1, 3);
  // Row 4 of "Locations" is its separator; the menu has to stay open for the following click to be
  // the one that closes it.
  input.click(4, 10);
  input.click(20, 60);
  input.click(1, 72);  // "Help = F1" on the bar
  input.key(keys::kF1);
  EXPECT_FALSE(bar.run());
  // One call from the click on the right text and one from F1, both with no menu open.
  EXPECT_EQ(helps, 2);
  EXPECT_TRUE(ui.quit_requested());  // the script ran out
}

TEST_F(MenuFixture, QuitWhileOpenEndsTheMenuAndTheBarLoop) {
  input.key(keys::alt_letter('L'));
  input.quit();
  // Must have no effect: if the menu outlived the quit, this Enter would choose item 1.
  input.key(keys::kEnter);
  EXPECT_FALSE(bar.run());
  EXPECT_TRUE(ui.quit_requested());
  // While the menu is open this cell holds the first letter of item 1; the desktop pattern must be
  // back.
  EXPECT_EQ(screen.cell(3, 4).character, 0xB1);  // pull-down gone
}

TEST(MenuBarPlacement, PullDownNearTheRightEdgeStaysOnScreen) {
  platform::TextBuffer screen;
  ScriptedInput input;
  Context ui(screen, input);
  // The first menu needs no items, as only its title length matters: 40 letters put the second
  // title at 3 + 40 + 3 = 46.
  std::vector<Menu> menus = {{"A long title at the right end of the bar", 1, {}},
                             {"Hang-up", 1, {{"Yes: Confirm", 1}, {"No: Cancel", 1}}}};
  MenuBar bar(ui, menus);
  Rect r = bar.pull_down_outline(2);
  EXPECT_LE(r.column2 + 2, 80);
  // 12 letters of "Yes: Confirm", a blank on each side and the two frame columns.
  EXPECT_EQ(r.width(), 16);
}

}  // namespace
}  // namespace qvr::ui
