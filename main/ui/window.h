// Windows: a framed, shadowed area of the screen that saves what it covers and puts it back
// when it closes, with text, inner frames and controls placed at window lines and columns.
//
// Coordinates: a window is given by the screen rows and columns of its inside, e.g.
// Window w(ui, {10, 14, 14, 65}, "Title") for rows 10 to 14 and columns 14 to 65. Window
// line 1, column 1 is the top-left cell of that inside (row 10, column 14); line 0 and
// column 0 are the frame itself, so frames drawn at line 0 lie over the window's frame.
// The frame takes one cell around the inside, the shadow two columns to the right and one
// row below. Text is cut to the inside; frames and controls to the frame.
//
// A dialog is a window with controls and run(): run() waits for input (through the
// Context, so the status-line clock keeps ticking) until a push button is chosen, a list box
// entry is picked, or Esc / Quit cancels it. run() may be called again to stay in the
// dialog after the caller refused what was typed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/ui/canvas.h"
#include "main/ui/context.h"
#include "main/ui/control.h"
#include "main/ui/geometry.h"

namespace qvr::ui {

class PushButton;
class OptionGroup;
class CheckBox;
class EditField;
class ListBox;

enum class WindowKind { Dialog, Alert };

struct WindowStyle {
  WindowKind kind = WindowKind::Dialog;
  FrameStyle frame = FrameStyle::Double;
  bool shadow = true;
};

// How a dialog's run ended.
struct RunResult {
  Control* control =
      nullptr;  // the push button chosen or the list box picked from; null: cancelled

  bool cancelled() const { return control == nullptr; }
  bool is(const Control& c) const { return control == &c; }
};

class Window {
 public:
  Window(Context& context, Rect inside, std::string_view title = {}, WindowStyle style = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Puts back what the window covered (and the cursor as it was). Further drawing is
  // ignored. The destructor closes a window that is still open.
  void close();
  bool is_open() const { return open_; }

  Context& context() { return context_; }
  const Rect& inside() const { return inside_; }
  int lines() const { return inside_.height(); }
  int columns() const { return inside_.width(); }
  const WindowColours& colours() const;

  // Screen row and column of a window line and column.
  int row(int line) const { return inside_.row1 + line - 1; }
  int column(int window_column) const { return inside_.column1 + window_column - 1; }
  Canvas& canvas() { return canvas_; }

  // Static text in the window's colours (or the given attribute).
  void text(int line, int column, std::string_view text);
  void text(int line, int column, std::string_view text, std::uint8_t attribute);
  // Text centred on a window line (the line is not cleared first).
  void centred_text(int line, std::string_view text);
  // Blanks a whole window line, or `count` cells of it from `column`.
  void clear_line(int line);
  void clear(int line, int column, int count);
  // Text broken at blanks into lines that fit from `column` to the window's right edge;
  // returns the number of lines used.
  int wrapped_text(int line, int column, std::string_view text);
  // A frame from (line1, column1) to (line2, column2), its title over the top line at
  // title_column (0: centred).
  void frame(int line1, int column1, int line2, int column2, std::string_view title = {},
             int title_column = 0, FrameStyle style = FrameStyle::Single);

  // Controls. Buttons (push and option) are numbered 1, 2, ... in the order they are made;
  // Tab visits the controls in the order they are made.
  PushButton& button(int line, int column, std::string_view label);
  OptionGroup& option_group();
  CheckBox& check_box(int line, int column, std::string_view label, bool checked = false);
  EditField& edit_field(int line, int column, int visible_width, int max_length,
                        std::string_view text = {});
  // A list box whose frame spans `height` lines and `width` columns from (line, column).
  ListBox& list_box(int line, int column, int height, int width, std::vector<std::string> items,
                    std::string_view title = {});
  // Clicking the cells from column1 to column2 of the line acts as the key (e.g. F1).
  void hot_area(int line, int column1, int column2, int key);

  // The button Enter chooses wherever the focus is (unless the focused control uses Enter).
  void set_default(PushButton& button);
  PushButton* default_button() const { return default_button_; }
  void set_focus(Control& control);
  Control* focus() const;
  // Esc cancels the dialog unless this is turned off (Esc is then ignored).
  void set_escape_cancels(bool cancels) { escape_cancels_ = cancels; }
  // Show the text cursor on the focused control all the time the dialog runs.
  void set_cursor_always_shown(bool shown) { cursor_always_shown_ = shown; }
  // A left click anywhere (not only on a button) chooses the default button.
  void set_click_anywhere_chooses_default(bool chooses) { click_anywhere_ = chooses; }

  // Called whenever the focus moves from a control to another one (by Tab, Enter, a click
  // or set_focus), with the control that lost it. May be left empty.
  std::function<void(Control& left)> on_focus_left;
  // Called with every key before the focused control and the window see it (F1 excepted);
  // returning true takes the key. Lets a dialog give keys a meaning of its own (paging,
  // its own Tab order). May be left empty.
  std::function<bool(int key)> on_key;
  // Called after every key or left press that did not end the run. May be left empty.
  std::function<void()> after_event;

  RunResult run();
  // Draws every control again (run() does this by itself).
  void draw_controls();

  int next_button_number() { return ++button_count_; }

 private:
  struct HotArea {
    int line, column1, column2, key;
  };
  template <typename T, typename... Args>
  T& add(Args&&... args);
  int index_of(const Control* control) const;
  void move_focus(int step);
  void focus_first();
  // Tells on_focus_left when the focus has moved away from the control at old_index.
  void focus_moved_from(int old_index);
  void place_cursor();
  // Applies a control's reaction; returns a result when the run ends.
  std::optional<RunResult> apply(Reaction reaction, Control* from, int key);
  std::optional<RunResult> handle_key(int key);
  std::optional<RunResult> handle_press(const platform::InputEvent& event);

  Context& context_;
  Rect inside_;
  Rect outline_;
  WindowStyle style_;
  Canvas canvas_;         // cut to the frame: controls and frames
  Canvas inside_canvas_;  // cut to the inside: text
  SavedArea saved_;
  bool open_ = true;
  std::vector<std::unique_ptr<Control>> controls_;
  std::vector<HotArea> hot_areas_;
  int focus_index_ = -1;
  PushButton* default_button_ = nullptr;
  bool escape_cancels_ = true;
  bool cursor_always_shown_ = false;
  bool click_anywhere_ = false;
  int button_count_ = 0;
  // For telling a double click: the last press and when it came.
  std::optional<CursorSpot> last_press_;
  double last_press_seconds_ = 0.0;
};

}  // namespace qvr::ui
