/*
 * Holds one line of text and edits it in place, showing the slice that begins at first_shown_.
 * Keys and clicks change text_ or point_, then scroll_to_point moves the slice so the cursor stays
 * on a cell of the field. preselected_ lasts for one action: gaining the focus with a non-empty
 * text sets it, and the next handled key or click ends it.
 */
#include "main/ui/edit_field.h"

#include <algorithm>

#include "main/ui/window.h"
#include "platform/key_codes.h"

namespace qvr::ui {

namespace keys = platform::keys;

EditField::EditField(Window& window, int line, int column, int visible_width, int max_length,
                     std::string_view text)
    : Control(window),
      line_(line),
      column_(column),
      visible_width_(std::max(1, visible_width)),
      max_length_(std::max(1, max_length)) {
  set_text(text);
  // set_text preselects, but a new field has no focus yet; focus_entered turns the preselection on
  // when the focus arrives.
  preselected_ = false;
}

void EditField::set_text(std::string_view text) {
  text_.assign(text.substr(0, static_cast<std::size_t>(max_length_)));
  point_ = static_cast<int>(text_.size());
  first_shown_ = 0;
  scroll_to_point();
  preselected_ = !text_.empty();
}

void EditField::scroll_to_point() {
  // A text that fits the visible cells is shown whole, also when it fills them: a full
  // four-digit field shows all four digits, with the cursor on the last one.
  if (static_cast<int>(text_.size()) <= visible_width_) {
    first_shown_ = 0;
    return;
  }
  if (point_ < first_shown_) first_shown_ = point_;
  // The cursor needs a cell of its own, so at the end of a long text one cell stays free: 30
  // characters in 4 cells with point_ 30 give first_shown_ 27, three characters and a blank.
  if (point_ >= first_shown_ + visible_width_) first_shown_ = point_ - visible_width_ + 1;
  first_shown_ = std::max(0, first_shown_);
}

void EditField::focus_entered() {
  point_ = static_cast<int>(text_.size());
  scroll_to_point();
  preselected_ = !text_.empty();
}

void EditField::draw(bool focused) {
  const WindowColours& c = window_.colours();
  bool highlight = focused && preselected_;
  int row = window_.row(line_);
  int col = window_.column(column_);
  for (int i = 0; i < visible_width_; ++i) {
    int index = first_shown_ + i;
    bool inside = index < static_cast<int>(text_.size());
    std::uint8_t ch =
        inside ? static_cast<std::uint8_t>(text_[static_cast<std::size_t>(index)]) : ' ';
    window_.canvas().put(row, col + i, ch, highlight && inside ? c.field_selected : c.field);
  }
}

void EditField::insert_character(char character) {
  // The old text goes before the length test below, so typing replaces a preselected text even
  // when the field is full.
  if (preselected_) {
    text_.clear();
    point_ = 0;
    first_shown_ = 0;
    preselected_ = false;
  }
  auto at = static_cast<std::size_t>(point_);
  // At the end of the text there is nothing to overwrite, so the character is appended, still
  // within max_length_.
  if (overwrite_ && at < text_.size()) {
    text_[at] = character;
  } else if (static_cast<int>(text_.size()) < max_length_) {
    text_.insert(at, 1, character);
  } else {
    window_.context().beep();
    return;
  }
  ++point_;
  scroll_to_point();
}

Reaction EditField::key(int code) {
  int length = static_cast<int>(text_.size());
  if (code >= 32 && code <= 126) {
    insert_character(static_cast<char>(code));
    return Reaction::handled();
  }
  switch (code) {
    case keys::kEnter:
      preselected_ = false;
      if (enter_target_ != nullptr) return {Reaction::Kind::FocusTo, enter_target_};
      return {Reaction::Kind::ActivateDefault};
    case keys::kBackspace:
    case keys::kDelete:
      if (preselected_) {
        set_text("");
        preselected_ = false;
      } else if (code == keys::kBackspace && point_ > 0) {
        text_.erase(static_cast<std::size_t>(--point_), 1);
      } else if (code == keys::kDelete && point_ < length) {
        text_.erase(static_cast<std::size_t>(point_), 1);
      }
      break;
    case keys::kHome:
      point_ = 0;
      break;
    case keys::kEnd:
      point_ = length;
      break;
    case keys::kLeft:
      if (point_ > 0) --point_;
      break;
    case keys::kRight:
      if (point_ < length) ++point_;
      break;
    case keys::kInsert:
      overwrite_ = !overwrite_;
      break;
    default:
      // Returning here skips the lines after the switch, so an unused key leaves the preselection
      // as it was.
      return Reaction::ignored();
  }
  preselected_ = false;
  scroll_to_point();
  return Reaction::handled();
}

bool EditField::hit(int row, int column) const {
  int col = window_.column(column_);
  return row == window_.row(line_) && column >= col && column < col + visible_width_;
}

Reaction EditField::click(int, int column, bool) {
  preselected_ = false;
  // Uses first_shown_ before scroll_to_point can change it, as the press refers to the text as
  // drawn. A press right of the text lands at its end.
  int index = first_shown_ + column - window_.column(column_);
  point_ = std::clamp(index, 0, static_cast<int>(text_.size()));
  scroll_to_point();
  return Reaction::handled();
}

std::optional<CursorSpot> EditField::cursor() const {
  // In a full field point_ can lie one past the last cell: 4 characters in 4 cells with point_ 4
  // give offset 3.
  return CursorSpot{window_.row(line_),
                    window_.column(column_) + std::min(point_ - first_shown_, visible_width_ - 1)};
}

}  // namespace qvr::ui
