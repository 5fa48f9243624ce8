/*
 * Keeps a set of buttons of which exactly one is selected once any has been added. Keys and clicks
 * change only the selected index; draw and cursor read it to place the bullet, the highlight and
 * the cursor. Positions are stored relative to the window and converted at each use.
 */
#include "main/ui/option_group.h"

#include "main/ui/window.h"
#include "platform/key_codes.h"

namespace qvr::ui {

namespace keys = platform::keys;

// The number comes from the window's own count, so it can differ from the index within the group.
int OptionGroup::add(int line, int column, std::string_view label) {
  int number = window_.next_button_number();
  buttons_.push_back({line, column, std::string(label), number});
  if (selected_ == 0) selected_ = 1;
  return number;
}

void OptionGroup::select(int k) {
  if (k >= 1 && k <= size()) selected_ = k;
}

int OptionGroup::button_number(int k) const {
  return k >= 1 && k <= size() ? buttons_[static_cast<std::size_t>(k - 1)].number : 0;
}

void OptionGroup::draw(bool focused) {
  const WindowColours& c = window_.colours();
  Canvas& canvas = window_.canvas();
  for (int k = 1; k <= size(); ++k) {
    const Button& b = buttons_[static_cast<std::size_t>(k - 1)];
    int row = window_.row(b.line);
    int col = window_.column(b.column);
    bool on = k == selected_;
    // Disabled wins over focus, and only the selected button's label shows the focus.
    std::uint8_t label = !enabled_ ? c.disabled : (focused && on) ? c.option_focused : c.body;
    canvas.text(row, col, "( ) ", c.body);
    if (on) canvas.put(row, col + 1, box::kBullet, c.body);
    canvas.text(row, col + 4, b.label, label);
  }
}

Reaction OptionGroup::key(int code) {
  if (buttons_.empty()) return Reaction::ignored();
  if (code == keys::kUp) {
    // With 3 buttons, Up from 1 gives 3.
    selected_ = selected_ <= 1 ? size() : selected_ - 1;
    return Reaction::handled();
  }
  if (code == keys::kDown) {
    selected_ = selected_ >= size() ? 1 : selected_ + 1;
    return Reaction::handled();
  }
  return Reaction::ignored();
}

// The 4 columns of "( ) " count too, so a 5-letter label gives 9 clickable columns. 0 means no
// button.
int OptionGroup::button_at(int row, int column) const {
  for (int k = 1; k <= size(); ++k) {
    const Button& b = buttons_[static_cast<std::size_t>(k - 1)];
    int col = window_.column(b.column);
    if (row == window_.row(b.line) && column >= col &&
        column < col + 4 + static_cast<int>(b.label.size())) {
      return k;
    }
  }
  return 0;
}

bool OptionGroup::hit(int row, int column) const { return button_at(row, column) != 0; }

Reaction OptionGroup::click(int row, int column, bool) {
  // A miss gives 0, which select ignores.
  select(button_at(row, column));
  return Reaction::handled();
}

std::optional<CursorSpot> OptionGroup::cursor() const {
  if (selected_ == 0) return std::nullopt;
  const Button& b = buttons_[static_cast<std::size_t>(selected_ - 1)];
  // One column in, on the bullet between the brackets.
  return CursorSpot{window_.row(b.line), window_.column(b.column) + 1};
}

}  // namespace qvr::ui
