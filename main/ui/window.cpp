/*
 * Paints a framed window over part of the screen, runs the dialog inside it and puts the covered
 * cells back at the end. The constructor saves the area before it draws, and close() restores it.
 * run() loops: it draws the controls, places the cursor, waits for an event and hands keys to
 * handle_key() and left presses to handle_press(). There a control answers with a Reaction, which
 * apply() turns into a focus move or a RunResult. An empty optional means that the dialog goes on,
 * while a RunResult without a control means that it was cancelled.
 */
#include "main/ui/window.h"

#include "main/ui/check_box.h"
#include "main/ui/edit_field.h"
#include "main/ui/list_box.h"
#include "main/ui/option_group.h"
#include "main/ui/push_button.h"
#include "platform/key_codes.h"

namespace qvr::ui {

namespace keys = platform::keys;
using platform::InputEvent;
using platform::InputKind;

namespace {
// Two presses on one cell closer together than this are a double click.
constexpr double kDoubleClickSeconds = 0.5;
}  // namespace

void Control::set_enabled(bool enabled) {
  enabled_ = enabled;
  // Callers disable buttons right before long work, so the change must show at once.
  if (window_.is_open()) window_.draw_controls();
}

// saved_ is filled in the initialiser list, before the body paints, so it holds what was there
// first. With a shadow it takes in that area too, since the shadow lies outside outline_. Inside
// rows 10 to 14 and columns 14 to 65 give an outline of rows 9 to 15 and columns 13 to 66.
Window::Window(Context& context, Rect inside, std::string_view title, WindowStyle style)
    : context_(context),
      inside_(inside),
      outline_(inside.grown(1)),
      style_(style),
      canvas_(context.screen(), outline_),
      inside_canvas_(context.screen(), inside),
      saved_(context.screen(), style.shadow ? with_shadow(outline_) : outline_) {
  const WindowColours& c = colours();
  canvas_.fill(outline_, ' ', c.body);
  std::string heading = title.empty() ? std::string() : " " + std::string(title) + " ";
  canvas_.frame(outline_, style.frame, c.frame, heading, 0, c.title);
  // canvas_ is cut to the frame and would swallow the shadow, so a canvas of the whole screen
  // draws it.
  if (style.shadow) {
    Canvas screen(context.screen(), kWholeScreen);
    screen.shadow(outline_, context.theme().shadow);
  }
}

Window::~Window() { close(); }

// open_ keeps the restore to one time, though the destructor calls this again. Overlapping windows
// must close in the reverse order of opening, or the later restore brings back cells of a window
// already gone.
void Window::close() {
  if (!open_) return;
  open_ = false;
  saved_.restore();
}

const WindowColours& Window::colours() const {
  return style_.kind == WindowKind::Alert ? context_.theme().alert : context_.theme().dialog;
}

void Window::text(int line, int column, std::string_view text) {
  this->text(line, column, text, colours().body);
}

void Window::text(int line, int column, std::string_view text, std::uint8_t attribute) {
  if (open_) inside_canvas_.text(row(line), this->column(column), text, attribute);
}

// With 52 columns, 10 characters start at (52 - 10) / 2 + 1 = 22. Text wider than the window gets
// a start left of column 1 and loses both ends to the cut.
void Window::centred_text(int line, std::string_view text) {
  int width = static_cast<int>(text.size());
  this->text(line, (columns() - width) / 2 + 1, text);
}

void Window::clear_line(int line) { clear(line, 1, columns()); }

// The test also keeps a negative count from turning into a huge unsigned length.
void Window::clear(int line, int column, int count) {
  if (count > 0) text(line, column, std::string(static_cast<std::size_t>(count), ' '));
}

// At width 11 "Enter event number" gives "Enter event" and "number", so 2 is returned. Empty text
// uses no line. Lines past the window's bottom are cut but still counted.
int Window::wrapped_text(int line, int column, std::string_view text) {
  int width = columns() - column + 1;
  if (width < 1) return 0;
  int used = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t remaining = text.size() - pos;
    std::size_t take = std::min(remaining, static_cast<std::size_t>(width));
    if (take < remaining) {
      // Break at the last blank that fits; a word longer than the line is cut.
      std::size_t blank = text.rfind(' ', pos + take);
      // The search starts one cell past the width, so a word ending exactly at the edge stays
      // whole. It may also find a blank before pos, where the unsigned subtraction would wrap
      // round, hence the second test.
      if (blank != std::string_view::npos && blank > pos) take = blank - pos;
    }
    this->text(line + used, column, text.substr(pos, take));
    ++used;
    pos += take;
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  return used;
}

void Window::frame(int line1, int column1, int line2, int column2, std::string_view title,
                   int title_column, FrameStyle style) {
  if (!open_) return;
  // A title column of 0 is passed on unconverted because it means centred; column(0) would be the
  // cell of the window's left frame.
  canvas_.frame({row(line1), column(column1), row(line2), column(column2)}, style, colours().box,
                title, title_column > 0 ? column(title_column) : 0, colours().box);
}

template <typename T, typename... Args>
T& Window::add(Args&&... args) {
  // The vector holds pointers, so references handed out stay valid when it grows.
  auto control = std::make_unique<T>(*this, std::forward<Args>(args)...);
  T& ref = *control;
  controls_.push_back(std::move(control));
  return ref;
}

PushButton& Window::button(int line, int column, std::string_view label) {
  int number = next_button_number();
  return add<PushButton>(line, column, label, number);
}

OptionGroup& Window::option_group() { return add<OptionGroup>(); }

CheckBox& Window::check_box(int line, int column, std::string_view label, bool checked) {
  return add<CheckBox>(line, column, label, checked);
}

EditField& Window::edit_field(int line, int column, int visible_width, int max_length,
                              std::string_view text) {
  return add<EditField>(line, column, visible_width, max_length, text);
}

ListBox& Window::list_box(int line, int column, int height, int width,
                          std::vector<std::string> items, std::string_view title) {
  return add<ListBox>(line, column, height, width, std::move(items), title);
}

void Window::hot_area(int line, int column1, int column2, int key) {
  hot_areas_.push_back({line, column1, column2, key});
}

// The button is not checked to belong to this window, and the window does not own it through this
// pointer.
void Window::set_default(PushButton& button) { default_button_ = &button; }

int Window::index_of(const Control* control) const {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].get() == control) return static_cast<int>(i);
  }
  return -1;
}

// A control of another window, or one that can't take the focus, is ignored. focus_index_ changes
// before the callback, so on_focus_left already finds the new control in focus(). Naming the
// focused control again repeats focus_entered() but makes no callback.
void Window::set_focus(Control& control) {
  int index = index_of(&control);
  if (index < 0 || !control.focusable()) return;
  const int old_index = focus_index_;
  focus_index_ = index;
  control.focus_entered();
  focus_moved_from(old_index);
}

void Window::focus_moved_from(int old_index) {
  if (!on_focus_left || old_index == focus_index_ || old_index < 0 ||
      old_index >= static_cast<int>(controls_.size())) {
    return;
  }
  on_focus_left(*controls_[static_cast<std::size_t>(old_index)]);
}

Control* Window::focus() const {
  if (focus_index_ < 0 || focus_index_ >= static_cast<int>(controls_.size())) return nullptr;
  return controls_[static_cast<std::size_t>(focus_index_)].get();
}

void Window::move_focus(int step) {
  int count = static_cast<int>(controls_.size());
  if (count == 0) return;
  // Without a focus yet, a forward step starts at -1 and reaches index 0, and a backward step
  // starts at 0 and wraps to the last control.
  int index = focus_index_ < 0 ? (step > 0 ? -1 : 0) : focus_index_;
  // Trying each control once ends the search when none can take the focus, which then stays as it
  // was. Adding count keeps the remainder from going negative: with 3 controls, back from 0 gives
  // (0 - 1 + 3) % 3 = 2.
  for (int tries = 0; tries < count; ++tries) {
    index = (index + step + count) % count;
    if (controls_[static_cast<std::size_t>(index)]->focusable()) {
      const int old_index = focus_index_;
      focus_index_ = index;
      controls_[static_cast<std::size_t>(index)]->focus_entered();
      focus_moved_from(old_index);
      return;
    }
  }
}

// A usable focus is kept, so a second run() resumes where the first one ended. Otherwise the
// search goes on from the old place, not from the first control.
void Window::focus_first() {
  Control* f = focus();
  if (f != nullptr && f->focusable()) return;
  move_focus(+1);
}

void Window::draw_controls() {
  if (!open_) return;
  Control* f = focus();
  for (auto& control : controls_) control->draw(control.get() == f);
}

void Window::place_cursor() {
  platform::TextBuffer& screen = context_.screen();
  Control* f = focus();
  std::optional<CursorSpot> spot;
  if (f != nullptr && (cursor_always_shown_ || f->wants_cursor())) spot = f->cursor();
  if (spot) {
    screen.set_cursor(spot->row, spot->column);
    screen.show_cursor(true);
  } else {
    screen.show_cursor(false);
  }
}

std::optional<RunResult> Window::apply(Reaction reaction, Control* from, int key) {
  using Kind = Reaction::Kind;
  switch (reaction.kind) {
    case Kind::Handled:
      return std::nullopt;
    case Kind::Activate:
      return RunResult{from};
    case Kind::FocusNext:
      move_focus(+1);
      return std::nullopt;
    case Kind::FocusPrevious:
      move_focus(-1);
      return std::nullopt;
    case Kind::FocusTo:
      if (reaction.target != nullptr) set_focus(*reaction.target);
      return std::nullopt;
    case Kind::ActivateDefault:
      // Turning the key into Enter sends this case down the same path as an Enter the control
      // ignored.
      key = keys::kEnter;
      break;
    case Kind::Ignored:
      break;
  }
  if (key == keys::kEnter) {
    // Enter outside a button: the default button, or the next control when there is none.
    if (default_button_ != nullptr && default_button_->enabled()) {
      return RunResult{default_button_};
    }
    move_focus(+1);
  }
  return std::nullopt;
}

// The order sets who gets a key first: help, then on_key, then Esc and Tab, and the focused
// control last. A control's key() therefore never sees Esc or Tab.
std::optional<RunResult> Window::handle_key(int key) {
  if (context_.handle_help_key(key)) return std::nullopt;
  if (on_key && on_key(key)) return std::nullopt;
  if (key == keys::kEsc) {
    if (escape_cancels_) return RunResult{};
    return std::nullopt;
  }
  if (key == keys::kTab) {
    move_focus(+1);
    return std::nullopt;
  }
  if (key == keys::kShiftTab) {
    move_focus(-1);
    return std::nullopt;
  }
  Control* f = focus();
  Reaction reaction = f != nullptr ? f->key(key) : Reaction::ignored();
  return apply(reaction, f, key);
}

// Presses at 1.0 and 1.4 seconds on one cell make a double click, at 1.0 and 1.6 they don't.
// Without a clock the time is not asked. A third quick press counts as double again, since each
// press becomes the last one.
std::optional<RunResult> Window::handle_press(const InputEvent& event) {
  int r = event.text_row();
  int c = event.text_column();
  double now = context_.now_seconds();
  bool double_click = last_press_ && last_press_->row == r && last_press_->column == c &&
                      (!context_.has_clock() || now - last_press_seconds_ <= kDoubleClickSeconds);
  last_press_ = CursorSpot{r, c};
  last_press_seconds_ = now;

  // Hot areas come before controls, and their key takes the whole route of a typed one, help and
  // on_key included.
  for (const HotArea& area : hot_areas_) {
    if (r == row(area.line) && c >= column(area.column1) && c <= column(area.column2)) {
      return handle_key(area.key);
    }
  }
  for (auto& control : controls_) {
    if (!control->enabled() || !control->hit(r, c)) continue;
    int index = index_of(control.get());
    // The focus moves before click() runs, so a reaction such as FocusNext counts from the clicked
    // control. Unlike Tab, a click does not call focus_entered().
    if (control->focusable()) {
      const int old_index = focus_index_;
      focus_index_ = index;
      focus_moved_from(old_index);
    }
    // Key 0 keeps an ignored click from being taken for Enter in apply().
    return apply(control->click(r, c, double_click), control.get(), 0);
  }
  if (click_anywhere_ && default_button_ != nullptr && default_button_->enabled()) {
    return RunResult{default_button_};
  }
  return std::nullopt;
}

RunResult Window::run() {
  focus_first();
  for (;;) {
    draw_controls();
    place_cursor();
    std::optional<InputEvent> event = context_.wait_event();
    // A wait may end without an event; the loop then just draws again.
    if (!event) continue;
    std::optional<RunResult> result;
    switch (event->kind) {
      case InputKind::Quit:
        result = RunResult{};
        break;
      case InputKind::Key:
        // A key between two presses stops them from making a double click.
        last_press_.reset();
        result = handle_key(event->key);
        break;
      case InputKind::LeftPress:
        result = handle_press(*event);
        break;
      case InputKind::RightPress:
        // A right click means Esc, as on the graphics screens.
        last_press_.reset();
        result = handle_key(keys::kEsc);
        break;
      case InputKind::MouseMove:
      case InputKind::LeftRelease:
        break;
    }
    if (!result && after_event &&
        (event->kind == InputKind::Key || event->kind == InputKind::LeftPress)) {
      after_event();
    }
    if (result) {
      // One more draw shows what the last event changed, as the loop's own draw is not reached
      // again.
      draw_controls();
      if (!cursor_always_shown_) context_.screen().show_cursor(false);
      return *result;
    }
  }
}

}  // namespace qvr::ui
