/*
 * Draws a button and turns keys and clicks into reactions for its caller; it changes no state of
 * its own. Drawing asks the window which control is the default and which has the focus, so the
 * look can change when focus moves elsewhere.
 */
#include "main/ui/push_button.h"

#include "main/ui/window.h"
#include "platform/key_codes.h"

namespace qvr::ui {

namespace keys = platform::keys;

PushButton::PushButton(Window& window, int line, int column, std::string_view label, int number)
    : Control(window), line_(line), column_(column), label_(label), number_(number) {}

void PushButton::draw(bool focused) {
  const WindowColours& c = window_.colours();
  std::uint8_t body = !enabled_ ? c.button_disabled : focused ? c.button_focused : c.button;
  // The default button is told by its bright brackets while no other button has the focus.
  bool is_default = window_.default_button() == this;
  std::uint8_t bracket = body;
  if (enabled_ && !focused && is_default) {
    Control* f = window_.focus();
    // With the focus on a list, say, Enter is not taken by another button, so the default keeps
    // its mark; a focused button takes the mark away.
    if (f == nullptr || dynamic_cast<PushButton*>(f) == nullptr) bracket = c.button_default;
  }
  Canvas& canvas = window_.canvas();
  int row = window_.row(line_);
  int col = window_.column(column_);
  canvas.text(row, col, "< ", bracket);
  canvas.text(row, col + 2, label_, body);
  canvas.text(row, col + 2 + static_cast<int>(label_.size()), " >", bracket);
}

Reaction PushButton::key(int code) {
  switch (code) {
    case keys::kEnter:
    case keys::kSpace:
      return Reaction::activate();
    case keys::kLeft:
    // Arrows move the focus, Left and Up backwards, Right and Down forwards.
    case keys::kUp:
      return {Reaction::Kind::FocusPrevious};
    case keys::kRight:
    case keys::kDown:
      return {Reaction::Kind::FocusNext};
    default:
      return Reaction::ignored();
  }
}

bool PushButton::hit(int row, int column) const {
  int col = window_.column(column_);
  // The brackets are clickable too: "OK" covers 2 + 4 = 6 columns.
  return row == window_.row(line_) && column >= col && column < col + width();
}

Reaction PushButton::click(int, int, bool) { return Reaction::activate(); }

std::optional<CursorSpot> PushButton::cursor() const {
  // Two columns in, on the label's first letter.
  return CursorSpot{window_.row(line_), window_.column(column_) + 2};
}

}  // namespace qvr::ui
