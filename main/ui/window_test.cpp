#include "main/ui/window.h"

#include <gtest/gtest.h>

#include "main/ui/check_box.h"
#include "main/ui/edit_field.h"
#include "main/ui/option_group.h"
#include "main/ui/push_button.h"
#include "main/ui/ui_test_support.h"

namespace qvr::ui {
namespace {

namespace keys = platform::keys;
using testing::ScriptedInput;

struct WindowFixture : ::testing::Test {
  platform::TextBuffer screen;
  ScriptedInput input;
  // Must stay below screen and input, which it is built from.
  Context ui{screen, input};
  int beeps = 0;
  int helps = 0;

  WindowFixture() {
    // A screen where every cell differs, so a restore that misses or shifts a cell shows.
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        // Cell (1,1) gets 'I' with attribute 2 and cell (1,2) gets 'J' with 3, so a shift by one
        // column changes both parts.
        screen.set_cell(r, c,
                        {static_cast<std::uint8_t>('A' + (r * 7 + c) % 26),
                         static_cast<std::uint8_t>((r + c) % 128)});
      }
    }
    // A place away from the corner, so that the cursor check after closing can tell a restored
    // cursor from a reset one.
    screen.set_cursor(3, 9);
    ui.on_beep = [this] { ++beeps; };
    ui.on_help = [this] { ++helps; };
  }
};

TEST_F(WindowFixture, WindowFramesItsInsideCastsAShadowAndRestoresWhatItCovered) {
  platform::TextBuffer before = screen;
  const WindowColours& c = ui.theme().dialog;
  {
    Window w(ui, {10, 14, 14, 65}, "Title");
    w.text(2, 3, "Enter event number");
    w.frame(1, 44, 3, 51);
    // Inside rows 10-14, columns 14-65; the frame one cell outside.
    EXPECT_EQ(screen.cell(9, 13).character, box::kDoubleTopLeft);
    EXPECT_EQ(screen.cell(15, 66).character, box::kDoubleBottomRight);
    EXPECT_EQ(screen.cell(12, 13).character, box::kDoubleVertical);
    // The outline is 54 cells wide and the padded title 7, which leaves 23 cells on the left and
    // 24 on the right: columns 36 to 42, or offset 35 in the string.
    EXPECT_EQ(screen.row_text(9).substr(35, 7), " Title ");
    EXPECT_EQ(screen.row_text(11).substr(15, 18), "Enter event number");
    EXPECT_EQ(screen.cell(11, 16).attribute, c.body);
    // Window column 44 is screen column 14 + 44 - 1 = 57, and column 51 is 64.
    EXPECT_EQ(screen.cell(10, 57).character, box::kTopLeft);      // frame (1,44)
    EXPECT_EQ(screen.cell(12, 64).character, box::kBottomRight);  // to (3,51)
    // Shadow: right of the frame from the second row, and below it from the third column.
    EXPECT_EQ(screen.cell(10, 67).attribute, ui.theme().shadow);
    EXPECT_EQ(screen.cell(10, 68).attribute, ui.theme().shadow);
    EXPECT_EQ(screen.cell(10, 67).character, before.cell(10, 67).character);
    EXPECT_EQ(screen.cell(16, 15).attribute, ui.theme().shadow);
    // The shadow leaves out the frame's top row, and the next check shows the same for the first
    // two columns below it.
    EXPECT_EQ(screen.cell(9, 67), before.cell(9, 67));
    EXPECT_EQ(screen.cell(16, 14), before.cell(16, 14));

    // Text is cut at the inside's edge; the frame and what lies beyond stay.
    w.text(1, 40, "a text much too long for the window to hold");
    // Window column 40 is screen column 53, so 13 characters fit up to column 65: "a text much t".
    EXPECT_EQ(screen.cell(10, 65).character, 't');
    EXPECT_EQ(screen.cell(10, 66).character, box::kDoubleVertical);
  }
  // The block's end has destroyed the window. ASSERT stops at the first wrong cell instead of
  // reporting up to 2000 of them.
  for (int r = 1; r <= 25; ++r) {
    for (int c2 = 1; c2 <= 80; ++c2)
      ASSERT_EQ(screen.cell(r, c2), before.cell(r, c2)) << r << "," << c2;
  }
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_column(), 9);
}

TEST_F(WindowFixture, NestedWindowsRestoreInTurn) {
  platform::TextBuffer before = screen;
  Window outer(ui, {5, 5, 15, 60}, "Outer");
  // The inner window reaches past the outer one's right edge, so its restore must bring back both
  // outer cells and bare background.
  platform::TextBuffer with_outer = screen;
  { Window inner(ui, {8, 20, 12, 70}, "Inner"); }
  EXPECT_EQ(screen.dump(), with_outer.dump());
  outer.close();
  // If this were drawn, the dump below would differ from the first screen. The destructor later
  // calls close() a second time, which does nothing.
  outer.text(1, 1, "ignored after close");
  EXPECT_EQ(screen.dump(), before.dump());
}

// The event-number dialog: a field of 4, "View" (the default) and "Cancel".
struct NumberDialog {
  // Must be declared first: the references below are bound to controls made in it, and members are
  // initialised in order of declaration. That order also makes the Tab order field, View, Cancel.
  Window w;
  EditField& field;
  PushButton& view;
  PushButton& cancel;
  explicit NumberDialog(Context& ui)
      : w(ui, {10, 14, 14, 65}),
        field(w.edit_field(2, 46, 4, 4)),
        view(w.button(5, 3, "View")),
        cancel(w.button(5, 41, "Cancel")) {
    w.text(2, 3, "Enter event number (Most recent is 120)");
    w.frame(1, 44, 3, 51);
    w.set_default(view);
  }
};

TEST_F(WindowFixture, TabOrderEnterEscAndClicksEndTheDialog) {
  enum Ends { View, Cancel, Cancelled };
  struct Case {
    const char* name;
    std::function<void(ScriptedInput&)> script;
    Ends expected;
  };
  const std::vector<Case> cases = {
      {"enter in field takes the default",
       [](ScriptedInput& in) {
         in.text("7");
         in.key(keys::kEnter);
       },
       View},
      {"tab to view, enter",
       [](ScriptedInput& in) {
         in.keys({keys::kTab, keys::kEnter});
       },
       View},
      {"tab tab to cancel, enter",
       [](ScriptedInput& in) {
         in.keys({keys::kTab, keys::kTab, keys::kEnter});
       },
       Cancel},
      {"tab wraps round to the field",
       [](ScriptedInput& in) {
         // Three controls, three Tabs: the focus is back on the field, where Enter takes the
         // default. Had it stopped at the last button, the result would be Cancel.
         in.keys({keys::kTab, keys::kTab, keys::kTab, keys::kEnter});
       },
       View},
      {"shift-tab goes back to cancel",
       [](ScriptedInput& in) {
         in.keys({keys::kShiftTab, keys::kSpace});
       },
       Cancel},
      {"esc cancels",
       [](ScriptedInput& in) {
         in.keys({'5', keys::kEsc});
       },
       Cancelled},
      {"right click cancels", [](ScriptedInput& in) { in.right_click(1, 1); }, Cancelled},
      {"click on cancel", [](ScriptedInput& in) { in.click(14, 14 + 40 + 3); }, Cancel},
      {"click beside cancel does nothing; then view",
       [](ScriptedInput& in) {
         // Column 64 is past the button's label. No control is hit, so the run must go on to the
         // second click.
         in.click(14, 14 + 40 + 10);
         in.click(14, 16);
       },
       View},
      {"quit cancels",
       [](ScriptedInput& in) {
         in.quit();
         // Left over on purpose: a run that ignored Quit would go on to this Enter and end with
         // View.
         in.key(keys::kEnter);
       },
       Cancelled},
  };
  for (const Case& c : cases) {
    // A script of its own for each case, since a run can leave events behind, such as the release
    // after the click that ended it. The dialog's destructor cleans the shared screen for the next
    // case.
    ScriptedInput script;
    Context context(screen, script);
    NumberDialog d(context);
    c.script(script);
    RunResult r = d.w.run();
    Ends got = r.cancelled() ? Cancelled : r.is(d.view) ? View : Cancel;
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST_F(WindowFixture, FocusedFieldShowsTheCursorAndRunCanContinueAfterARefusal) {
  NumberDialog d(ui);
  input.text("12");
  input.key(keys::kEnter);
  EXPECT_TRUE(d.w.run().is(d.view));
  EXPECT_EQ(d.field.text(), "12");
  EXPECT_FALSE(screen.cursor_visible());  // hidden again once the run ended

  // The caller refuses the text, puts back a value and runs on; the first key typed
  // replaces the preselected text.
  d.field.set_text("A");
  // The field still has the focus from the first run, but set_focus() calls focus_entered() again
  // all the same, and that selects the new text.
  d.w.set_focus(d.field);
  std::optional<platform::TextBuffer> seen;
  // The screen is copied in the middle of the run, because the cursor is hidden again once run()
  // returns. F1 is handled before the field gets a key, so the selection is still there when "B"
  // arrives.
  ui.on_help = [&] { seen = screen; };
  input.key(keys::kF1);
  input.text("B");
  input.key(keys::kEnter);
  EXPECT_TRUE(d.w.run().is(d.view));
  EXPECT_EQ(d.field.text(), "B");
  ASSERT_TRUE(seen);
  EXPECT_TRUE(seen->cursor_visible());
  EXPECT_EQ(seen->cursor_row(), 11);
  EXPECT_EQ(seen->cursor_column(), 14 + 45 + 1);  // after the "A"
  EXPECT_EQ(seen->cell(11, 59).attribute, ui.theme().dialog.field_selected);
}

TEST_F(WindowFixture, DisabledButtonsAreSkippedAndEscCanBeTurnedOff) {
  Window w(ui, {10, 16, 14, 63});
  EditField& name = w.edit_field(2, 3, 28, 42);
  PushButton& create = w.button(5, 3, "Create");
  PushButton& cancel = w.button(5, 30, "Cancel");
  w.set_default(create);
  w.set_escape_cancels(false);
  create.set_enabled(false);
  EXPECT_EQ(screen.cell(14, 18).attribute, ui.theme().dialog.button_disabled);
  // Esc is ignored, Tab goes from the field past the disabled "Create" to "Cancel", and Enter
  // presses that.
  input.keys({keys::kEsc, keys::kTab, keys::kEnter});
  EXPECT_TRUE(w.run().is(cancel));
  // The second run starts with the focus still on "Cancel", and this click must not move it.
  input.click(14, 19);  // the disabled button does not answer
  input.keys({keys::kEnter});
  EXPECT_TRUE(w.run().is(cancel));  // Enter on the focused "Cancel"
  (void)name;
}

TEST_F(WindowFixture, OptionGroupsWrapSelectByClickAndShareButtonNumbers) {
  Window w(ui, {4, 4, 21, 75});
  OptionGroup& init = w.option_group();
  EXPECT_EQ(init.add(2, 2, "None"), 1);
  EXPECT_EQ(init.add(4, 2, "String:"), 2);
  EXPECT_EQ(init.add(6, 2, "File:"), 3);
  EditField& string = w.edit_field(4, 14, 20, 128);
  OptionGroup& baud = w.option_group();
  for (const char* b : {"1200", "2400", "4800", "9600"}) baud.add(9 + baud.size(), 7, b);
  PushButton& ok = w.button(16, 2, "Ok");
  // The first group took numbers 1 to 3 and this one 4 to 7; the edit field between them takes
  // none.
  EXPECT_EQ(baud.button_number(1), 4);
  EXPECT_EQ(ok.number(), 8);
  w.set_default(ok);
  w.set_focus(ok);
  baud.select(4);

  // Tab from Ok wraps to group 1; Up wraps from None to File. Tab, Tab reaches the baud
  // group on its selected 9600; Down wraps to 1200.
  input.keys({keys::kTab, keys::kUp, keys::kTab, keys::kTab, keys::kDown, keys::kDown});
  input.click(13, 10);  // "2400", line 10
  input.click(14, 12);  // "4800", line 11
  input.key(keys::kEnter);
  EXPECT_TRUE(w.run().is(ok));
  EXPECT_EQ(init.selected(), 3);
  EXPECT_EQ(baud.selected(), 3);
  EXPECT_EQ(screen.row_text(14).substr(9, 8), "(\x07) 4800");
  EXPECT_EQ(screen.cell(14, 11).character, box::kBullet);
  // "1200" on row 12 was selected in passing by the first Down, so its mark must have been taken
  // away again.
  EXPECT_EQ(screen.cell(12, 11).character, ' ');
  (void)string;
}

TEST_F(WindowFixture, CheckBoxAndHotAreaAnswerClicks) {
  Window w(ui, {5, 10, 12, 60});
  CheckBox& box = w.check_box(2, 2, "Print");
  PushButton& ok = w.button(7, 2, "Ok");
  w.hot_area(7, 20, 30, keys::kF1);
  w.set_default(ok);
  input.click(6, 11);
  input.click(11, 32);
  // The first Tab goes to "Ok" and the second wraps back to the box. The two spaces switch it off
  // and on again after the click had checked it, and Enter takes the default.
  input.keys({keys::kTab, keys::kTab, keys::kSpace, keys::kSpace, keys::kEnter});
  EXPECT_TRUE(w.run().is(ok));
  EXPECT_TRUE(box.checked());
  EXPECT_EQ(helps, 1);
}

}  // namespace
}  // namespace qvr::ui
