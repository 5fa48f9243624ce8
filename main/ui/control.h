// The base of every control a Window holds (buttons, option groups, check boxes, edit
// fields, list boxes).
//
// Positions are window lines and columns (see window.h). A control draws itself, answers
// keys while it has the focus and mouse presses on its cells, and tells the window what
// should follow (Reaction).
#pragma once

#include <optional>

#include "platform/input_event.h"

namespace qvr::ui {

class Window;
class Control;

struct Reaction {
  enum class Kind {
    Ignored,          // not for this control: the window applies its own meaning
    Handled,          // done; keep running
    Activate,         // end the dialog's run with this control
    ActivateDefault,  // as Enter: the default button
    FocusNext,
    FocusPrevious,
    FocusTo,  // move the focus to `target`
  };
  Kind kind = Kind::Ignored;
  Control* target = nullptr;

  static Reaction ignored() { return {}; }
  static Reaction handled() { return {Kind::Handled}; }
  static Reaction activate() { return {Kind::Activate}; }
};

struct CursorSpot {
  int row = 0;  // screen row and column
  int column = 0;
};

class Control {
 public:
  explicit Control(Window& window) : window_(window) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Whether Tab and clicks can give it the focus.
  virtual bool focusable() const { return enabled_; }

  virtual void draw(bool focused) = 0;
  // A key while the control has the focus.
  virtual Reaction key(int code) = 0;
  // Whether the screen cell belongs to the control.
  virtual bool hit(int row, int column) const = 0;
  // A left press on one of its cells; double is true for the second press of a double click.
  virtual Reaction click(int row, int column, bool double_click) = 0;
  // Called when the control gains the focus (by Tab, Enter or a window's choice; not by a
  // click, which gives its own position).
  virtual void focus_entered() {}
  // Where the text cursor belongs while it has the focus (for edit fields the insertion
  // point); nothing: the cursor is hidden unless the window always shows it.
  virtual std::optional<CursorSpot> cursor() const { return std::nullopt; }
  // Whether the cursor should be shown on this control even when the window does not
  // always show it.
  virtual bool wants_cursor() const { return false; }

  Window& window() const { return window_; }

 protected:
  Window& window_;
  bool enabled_ = true;
};

}  // namespace qvr::ui
