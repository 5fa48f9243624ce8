/*
 * Runs alerts and list dialogs against an in-memory screen with input queued beforehand. Each call
 * blocks until the script closes it, so the keys must be queued first and must end in something
 * that closes the dialog. What the screen looked like while a dialog was open is captured through
 * the F1 help callback, since the covered cells are back by the time the call returns. Expected
 * positions are worked out from the window rectangles.
 */
#include "main/ui/alert.h"

#include <gtest/gtest.h>

#include "main/ui/canvas.h"
#include "main/ui/list_dialog.h"
#include "main/ui/ui_test_support.h"

namespace qvr::ui {
namespace {

namespace keys = platform::keys;
using testing::ScriptedInput;

// The context refers to screen and input, so both are declared before it and outlive it.
struct AlertFixture : ::testing::Test {
  platform::TextBuffer screen;
  ScriptedInput input;
  Context ui{screen, input};
  int beeps = 0;
  std::optional<platform::TextBuffer> seen;
  AlertFixture() {
    ui.on_beep = [this] { ++beeps; };
    // F1 copies the screen while the alert is still open; seen stays empty if the script never
    // presses it.
    ui.on_help = [this] { seen = screen; };
  }
};

TEST_F(AlertFixture, TwoLinesAndTwoButtonsAtGivenRows) {
  AlertOptions options;
  options.where = Rect{10, 20, 13, 59};
  options.buttons = {"RETRY", "DISCARD DATA"};
  // F1 takes the picture with the focus still on RETRY; Right then moves to the second button and
  // Enter chooses it.
  input.keys({keys::kF1, keys::kRight, keys::kEnter});
  platform::TextBuffer before = screen;
  EXPECT_EQ(alert(ui, "WARNING:  DATA IN THE TEMPORARY|FILE WILL BE LOST !!!", options), 2);
  EXPECT_EQ(beeps, 1);
  // The alert must leave the screen just as it found it.
  EXPECT_EQ(screen.dump(), before.dump());
  ASSERT_TRUE(seen);
  const platform::TextBuffer& s = *seen;
  // 40 columns: each line centred, the buttons on the last line with even gaps.
  EXPECT_EQ(s.row_text(10).substr(19, 40), "    WARNING:  DATA IN THE TEMPORARY     ");
  EXPECT_EQ(s.row_text(11).substr(19, 40), "         FILE WILL BE LOST !!!          ");
  EXPECT_EQ(s.row_text(12).substr(19, 40), std::string(40, ' '));
  EXPECT_EQ(s.row_text(13).substr(19, 40), "     < RETRY >     < DISCARD DATA >     ");
  // The frame lies outside the given rectangle, one row above and one column left of the inside
  // corner (10, 20).
  EXPECT_EQ(s.cell(9, 19).character, box::kDoubleTopLeft);
  EXPECT_EQ(s.cell(10, 24).attribute, ui.theme().alert.body);
  // "<" of RETRY is at column 25. The cell after it is checked because the default button's
  // brackets have a colour of their own.
  EXPECT_EQ(s.cell(13, 26).attribute, ui.theme().alert.button_focused);  // RETRY has the focus
  EXPECT_EQ(s.cell(13, 40).attribute, ui.theme().alert.button);
}

TEST_F(AlertFixture, EscLeftAndClicksOnMultiButtonAlerts) {
  AlertOptions options;
  options.buttons = {"Confirm", "Cancel"};
  options.beep = false;
  input.key(keys::kEsc);
  EXPECT_EQ(alert(ui, "WARNING: ALL DATA IN REMOTE'S | MEMORY WILL BE LOST !", options), 0);
  // Tab goes to Cancel, Left returns to Confirm and Space chooses it, hence 1.
  input.keys({keys::kTab, keys::kLeft, keys::kSpace});
  EXPECT_EQ(alert(ui, "x", options), 1);
  // A click away from the buttons does nothing when there are two.
  Rect r = centred_alert_rect("x", options.buttons);
  // The top left corner of the inside is on the text line, clear of the buttons. Had this click
  // chosen the default, the result would be 1 and not 2.
  input.click(r.row1, r.column1);
  input.key(keys::kTab);
  input.key(keys::kEnter);
  EXPECT_EQ(alert(ui, "x", options), 2);
  EXPECT_EQ(beeps, 0);
}

TEST_F(AlertFixture, SingleButtonReadsPressSpaceBarAndClosesOnSpaceEnterOrAnyClick) {
  input.key(keys::kF1);
  // "q" and "x" must be ignored; the blank at the end presses the button.
  input.text("qx ");
  AlertOptions at_rows;
  at_rows.where = Rect{10, 24, 12, 55};
  EXPECT_EQ(alert(ui, "Invalid Date.", at_rows), 1);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->row_text(10).substr(23, 32), "         Invalid Date.          ");
  // The button is 15 + 4 = 19 wide, so 32 columns leave 13: 6 before it and 7 after.
  EXPECT_EQ(seen->row_text(12).substr(23, 32), "      < Press space bar >       ");
  input.key(keys::kEnter);
  EXPECT_EQ(alert(ui, "|Drive C: has 4.88 Meg free|Free DOS RAM is 1024 Bytes"), 1);
  // Screen corner (1, 1) lies outside the window, yet the click still chooses the single button.
  input.click(1, 1);
  EXPECT_EQ(alert(ui, "No locations on file."), 1);
  EXPECT_EQ(beeps, 3);
}

TEST(AlertLayout, CentredRectFitsTheLongestLineAndTheButtons) {
  EXPECT_EQ(alert_lines("|a||b"), (std::vector<std::string>{"", "a", "", "b"}));
  // 3 lines + blank + buttons; "Press space bar" button (19) wider than the text (5).
  Rect r = centred_alert_rect("ab|cde|", {std::string(kPressSpaceBar)});
  EXPECT_EQ(r.height(), 5);
  EXPECT_EQ(r.width(), 23);
  // Centred, the window takes rows 11 to 15 and columns 29 to 51; the odd column left over falls
  // on the right.
  EXPECT_EQ(r.row1, 11);
  EXPECT_EQ(r.column1, 29);
}

TEST(ListDialogRun, PreselectionKeysAndDoubleClick) {
  platform::TextBuffer screen;
  std::vector<std::string> items;
  for (int i = 1; i <= 20; ++i) items.push_back("Location " + std::to_string(i));
  ListDialog dialog{"L O C A T I O N S", items, 59, 3, 5, std::nullopt};

  struct Case {
    const char* name;
    std::function<void(ScriptedInput&)> script;
    int expected;
  };
  // The window's inside is rows 9 to 17; the list's frame starts on row 9, so its lines
  // are screen rows 10 to 14 and line 3 (the preselection) is on row 12.
  const std::vector<Case> cases = {
      {"enter takes the preselection", [](ScriptedInput& in) { in.key(keys::kEnter); }, 3},
      {"down and up",
       [](ScriptedInput& in) {
         // The selection goes from 3 to 4, 5 and back to 4.
         in.keys({keys::kDown, keys::kDown, keys::kUp, keys::kEnter});
       },
       4},
      {"page down",
       [](ScriptedInput& in) {
         // A page moves one line less than the list shows: 3 + 4 = 7.
         in.keys({keys::kPageDown, keys::kEnter});
       },
       7},
      {"end, then up stops at the top",
       [](ScriptedInput& in) {
         // End selects 20 and Home 1; Up must then stay at 1 and not wrap round.
         in.keys({keys::kEnd, keys::kHome, keys::kUp, keys::kEnter});
       },
       1},
      {"esc",
       [](ScriptedInput& in) {
         in.keys({keys::kDown, keys::kEsc});
       },
       0},
      {"double click",
       [](ScriptedInput& in) {
         in.click(12, 20);
         in.click(12, 20);
       },
       3},
      {"click then OK by tab",
       [](ScriptedInput& in) {
         in.click(13, 20);
         in.keys({keys::kTab, keys::kEnter});
       },
       4},
      {"cancel button",
       [](ScriptedInput& in) {
         // The second Tab passes OK and lands on Cancel, which returns 0 as Esc does.
         in.keys({keys::kTab, keys::kTab, keys::kEnter});
       },
       0},
  };
  for (const Case& c : cases) {
    // Fresh input and context for each case, so unread events cannot leak into the next one.
    ScriptedInput input;
    Context ui(screen, input);
    c.script(input);
    EXPECT_EQ(choose_from_list(ui, dialog), c.expected) << c.name;
  }
}

TEST(ListDialogRun, ScrollsToTheSelectionMarksHiddenLinesAndShowsWholeLines) {
  platform::TextBuffer screen;
  ScriptedInput input;
  Context ui(screen, input);
  std::vector<std::string> items;
  for (int i = 1; i <= 20; ++i) items.push_back("Location " + std::to_string(i));
  // A location line: 42-character name, date and time, 60 characters in all.
  items.back().resize(59, ' ');
  // The mark is the 60th character, so finding it on the screen proves that the line is not cut at
  // the right.
  items.back() += '9';
  std::optional<platform::TextBuffer> seen;
  ui.on_help = [&] { seen = screen; };
  input.keys({keys::kEnd, keys::kF1, keys::kEnter});
  EXPECT_EQ(choose_from_list(ui, {"L O C A T I O N S", items, 59, 1, 5, std::nullopt}), 20);
  ASSERT_TRUE(seen);
  Rect inside = centred_rect(5 + 4, 60 + 6);
  int top = inside.row1;          // list frame row
  int left = inside.column1 + 1;  // list frame column
  // Between the frame columns stand 60 characters with a blank on either side, which puts the
  // right side 63 columns from the left.
  int right = left + 60 + 3;
  EXPECT_EQ(seen->row_text(top + 5).substr(left + 1, 12), "Location 20 ");
  // Cells count columns from 1 but row_text() is indexed from 0: the text starts at column left +
  // 2, and its 60th character is at left + 61.
  EXPECT_EQ(seen->cell(top + 5, left + 61).character, '9');
  // This is the blank before the text; the selection bar covers it too.
  EXPECT_EQ(seen->cell(top + 5, left + 1).attribute, ui.theme().dialog.list_selected);
  EXPECT_EQ(seen->row_text(top + 1).substr(left + 1, 12), "Location 16 ");
  EXPECT_EQ(seen->cell(top + 1, right).character, box::kArrowUp);
  EXPECT_EQ(seen->cell(top + 5, right).character, box::kVertical);
  EXPECT_NE(seen->row_text(top - 1).find(" L O C A T I O N S "), std::string::npos);
}

TEST(ListDialogRun, EmptyListReturnsAtOnce) {
  platform::TextBuffer screen;
  ScriptedInput input;
  Context ui(screen, input);
  // This key must still be queued afterwards; a dialog that opened would have consumed it.
  input.key(keys::kEnter);
  EXPECT_EQ(choose_from_list(ui, {"Printer Type", {}, 59, 1, 0, std::nullopt}), 0);
  EXPECT_FALSE(input.done());  // nothing was waited for
}

}  // namespace
}  // namespace qvr::ui
