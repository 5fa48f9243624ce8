/*
 * A one-line toggle: window-relative line and column are turned into screen positions on each use,
 * so drawing, hit test and cursor agree.
 */
#include "main/ui/check_box.h"

#include "main/ui/window.h"
#include "platform/key_codes.h"

namespace qvr::ui {

void CheckBox::draw(bool focused) {
  const WindowColours& c = window_.colours();
  int row = window_.row(line_);
  int col = window_.column(column_);
  window_.canvas().text(row, col, checked_ ? "[X] " : "[ ] ", c.body);
  // Disabled wins over focused.
  window_.canvas().text(row, col + 4, label_,
                        !enabled_ ? c.disabled
                        : focused ? c.option_focused
                                  : c.body);
}

Reaction CheckBox::key(int code) {
  if (code != platform::keys::kSpace) return Reaction::ignored();
  checked_ = !checked_;
  return Reaction::handled();
}

// The clickable part is the 4 columns of "[X] " plus the label: 9 columns for "Sound".
bool CheckBox::hit(int row, int column) const {
  int col = window_.column(column_);
  return row == window_.row(line_) && column >= col &&
         column < col + 4 + static_cast<int>(label_.size());
}

// Position and double click make no difference; each call turns the box over once.
Reaction CheckBox::click(int, int, bool) {
  checked_ = !checked_;
  return Reaction::handled();
}

// One column in, on the mark between the brackets.
std::optional<CursorSpot> CheckBox::cursor() const {
  return CursorSpot{window_.row(line_), window_.column(column_) + 1};
}

}  // namespace qvr::ui
