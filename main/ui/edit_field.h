// A one-line edit field: `visible_width` cells on screen holding up to `max_length`
// characters; the text scrolls inside the field so the insertion point stays visible.
//
// Keys: printable characters insert (or overwrite, after Insert toggled the mode) at the
// insertion point; Home, End, Left, Right move it; Backspace deletes before it, Delete at it.
// A character that would make the text longer than max_length beeps.
//
// Preselection: when the field gains the focus by Tab, Enter or at the dialog's start, its
// whole text is preselected (shown highlighted) with the insertion point at its end. The
// first character typed then replaces the whole text, Backspace or Delete clears it, and a
// movement key just ends the preselection. A click in the field puts the insertion point
// at the clicked cell and preselects nothing.
//
// Enter chooses the window's default button, or moves the focus to the control named by
// set_enter_moves_to.
#pragma once

#include <string>
#include <string_view>

#include "main/ui/control.h"

namespace qvr::ui {

class EditField : public Control {
 public:
  EditField(Window& window, int line, int column, int visible_width, int max_length,
            std::string_view text);

  const std::string& text() const { return text_; }
  // Sets the text (cut to max_length), puts the insertion point at its end, preselects it.
  void set_text(std::string_view text);
  int visible_width() const { return visible_width_; }
  int max_length() const { return max_length_; }

  // Insertion point (0 = before the first character, text().size() = after the last) and
  // the index of the first character shown.
  int insertion_point() const { return point_; }
  int first_shown() const { return first_shown_; }
  bool overwrite_mode() const { return overwrite_; }
  bool preselected() const { return preselected_; }
  void set_enter_moves_to(Control* target) { enter_target_ = target; }

  void draw(bool focused) override;
  Reaction key(int code) override;
  bool hit(int row, int column) const override;
  Reaction click(int row, int column, bool double_click) override;
  void focus_entered() override;
  std::optional<CursorSpot> cursor() const override;
  bool wants_cursor() const override { return true; }

 private:
  void insert_character(char character);
  void scroll_to_point();

  int line_;
  int column_;
  int visible_width_;
  int max_length_;
  std::string text_;
  int point_ = 0;
  int first_shown_ = 0;
  bool overwrite_ = false;
  bool preselected_ = false;
  Control* enter_target_ = nullptr;
};

}  // namespace qvr::ui
