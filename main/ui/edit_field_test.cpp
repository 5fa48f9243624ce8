#include "main/ui/edit_field.h"

#include <gtest/gtest.h>

#include "main/ui/push_button.h"
#include "main/ui/ui_test_support.h"
#include "main/ui/window.h"

namespace qvr::ui {
namespace {

namespace keys = platform::keys;
using testing::ScriptedInput;

// A field of 4 visible cells at screen row 11, column 30 (window line 2, column 17).
struct FieldFixture : ::testing::Test {
  platform::TextBuffer screen;
  ScriptedInput input;
  Context ui{screen, input};
  int beeps = 0;
  FieldFixture() {
    ui.on_beep = [this] { ++beeps; };
  }

  // Runs a dialog holding the field until the script is used up (Quit ends it).
  std::string edit(std::string_view start, int max_length, const std::vector<int>& codes,
                   int* point = nullptr) {
    ScriptedInput script;
    Context context(screen, script);
    context.on_beep = [this] { ++beeps; };
    Window w(context, {10, 14, 14, 65});
    EditField& f = w.edit_field(2, 17, 4, max_length, start);
    for (int c : codes) script.key(c);
    w.run();
    if (point) *point = f.insertion_point();
    return f.text();
  }
};

TEST_F(FieldFixture, EditingKeys) {
  struct Case {
    const char* name;
    const char* start;
    int max_length;
    std::vector<int> codes;
    const char* text;
    int point;
  };
  const int L = keys::kLeft, R = keys::kRight, H = keys::kHome, E = keys::kEnd,
            BS = keys::kBackspace, DEL = keys::kDelete, INS = keys::kInsert;
  const std::vector<Case> cases = {
      {"first key replaces the preselected text", "120", 4, {'7'}, "7", 1},
      {"a movement key keeps it", "120", 4, {E, '7'}, "1207", 4},
      {"backspace clears a preselected text", "120", 4, {BS}, "", 0},
      {"insert in the middle", "ac", 4, {L, 'b'}, "abc", 2},
      {"home then delete", "abc", 4, {H, DEL}, "bc", 0},
      {"backspace at the start does nothing", "abc", 4, {H, BS}, "abc", 0},
      {"delete at the end does nothing", "abc", 4, {E, DEL}, "abc", 3},
      {"right stops at the end", "ab", 4, {H, R, R, R, R}, "ab", 2},
      {"overwrite replaces", "abcd", 4, {H, INS, 'x', 'y'}, "xycd", 2},
      {"overwrite appends at the end", "ab", 4, {E, INS, 'c'}, "abc", 3},
      {"insert at full length is refused", "abcd", 4, {H, 'x'}, "abcd", 0},
      {"non-printing codes ignored", "ab", 4, {E, 200, 1, 31}, "ab", 2},
  };
  for (const Case& c : cases) {
    int point = -1;
    EXPECT_EQ(edit(c.start, c.max_length, c.codes, &point), c.text) << c.name;
    EXPECT_EQ(point, c.point) << c.name;
  }
  EXPECT_EQ(beeps, 1);  // the refused insert
}

TEST_F(FieldFixture, FourVisibleCellsHoldThirtyCharactersAndScroll) {
  Window w(ui, {10, 14, 14, 65});
  EditField& f = w.edit_field(2, 17, 4, 30);
  PushButton& ok = w.button(5, 3, "Ok");
  w.set_default(ok);
  const std::string typed = "12/25/94,14:30:00 and then som";  // 30 characters
  input.text(typed);
  input.text("x");  // the 31st
  std::vector<platform::TextBuffer> seen;
  ui.on_help = [&] { seen.push_back(screen); };
  input.key(keys::kF1);
  input.key(keys::kHome);
  input.key(keys::kF1);
  input.keys({keys::kRight, keys::kRight, keys::kRight, keys::kRight, keys::kRight, keys::kF1});
  input.key(keys::kEnter);
  EXPECT_TRUE(w.run().is(ok));
  EXPECT_EQ(f.text(), typed);
  EXPECT_EQ(beeps, 1);
  ASSERT_EQ(seen.size(), 3u);

  // At the end: the last three characters and the cursor on the free cell after them.
  EXPECT_EQ(seen[0].row_text(11).substr(29, 4), "som ");
  EXPECT_EQ(seen[0].cursor_column(), 33);
  EXPECT_TRUE(seen[0].cursor_visible());
  EXPECT_EQ(seen[0].cell(11, 30).attribute, ui.theme().dialog.field);
  // Home shows the start.
  EXPECT_EQ(seen[1].row_text(11).substr(29, 4), "12/2");
  EXPECT_EQ(seen[1].cursor_column(), 30);
  // Five to the right: the text has scrolled by two, the cursor stays on the last cell.
  EXPECT_EQ(seen[2].row_text(11).substr(29, 4), "/25/");
  EXPECT_EQ(seen[2].cursor_column(), 33);
  EXPECT_EQ(f.first_shown(), 2);
  // Nothing was drawn outside the 4 cells.
  EXPECT_EQ(seen[0].cell(11, 29).attribute, ui.theme().dialog.body);
  EXPECT_EQ(seen[0].cell(11, 34).attribute, ui.theme().dialog.body);
}

TEST_F(FieldFixture, ClickPlacesTheInsertionPointAndEnterCanMoveTheFocus) {
  Window w(ui, {10, 14, 14, 65});
  EditField& first = w.edit_field(2, 3, 10, 20, "hello");
  EditField& second = w.edit_field(3, 3, 10, 20);
  PushButton& ok = w.button(5, 3, "Ok");
  w.set_default(ok);
  first.set_enter_moves_to(&second);
  input.click(11, 16 + 2);  // on the "l" at index 2
  input.text("X");
  input.key(keys::kEnter);  // to the second field
  input.text("y");
  input.key(keys::kEnter);  // the default button
  EXPECT_TRUE(w.run().is(ok));
  EXPECT_EQ(first.text(), "heXllo");
  EXPECT_EQ(second.text(), "y");
}

}  // namespace
}  // namespace qvr::ui
