/*
 * Shows a message box and reports which button closed it. alert() supplies the standard button if
 * none is named, sizes the window unless a rectangle is given, writes the text from the top and
 * the buttons on the last line, then runs the window. The result is matched against the button
 * pointers kept while building. Sizing and drawing both split the message with alert_lines(), so
 * they agree on the line count.
 */
#include "main/ui/alert.h"

#include <algorithm>

#include "main/ui/push_button.h"
#include "main/ui/window.h"

namespace qvr::ui {

namespace {

std::vector<std::string> buttons_of(const AlertOptions& options) {
  if (options.buttons.empty()) return {std::string(kPressSpaceBar)};
  return options.buttons;
}

// Each label takes 4 more columns for its brackets and blanks, with at least 2 columns between
// buttons: "Confirm" and "Cancel" need 11 + 10 + 2 = 23.
int buttons_width(const std::vector<std::string>& buttons) {
  int width = 0;
  for (const std::string& b : buttons) width += static_cast<int>(b.size()) + 4;
  return width + 2 * (static_cast<int>(buttons.size()) - 1);
}

}  // namespace

// Empty pieces are kept, so bars at either end or in pairs make blank lines; an empty message
// still yields one line.
std::vector<std::string> alert_lines(std::string_view message) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = message.find('|', start);
    lines.emplace_back(message.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return lines;
}

Rect centred_alert_rect(std::string_view message, const std::vector<std::string>& buttons) {
  std::vector<std::string> lines = alert_lines(message);
  int width = buttons_width(buttons);
  for (const std::string& line : lines) width = std::max(width, static_cast<int>(line.size()));
  width = std::min(width + 4, 76);
  // Two rows beyond the text: a blank one and the button row.
  int height = std::min(static_cast<int>(lines.size()) + 2, 21);
  return centred_rect(height, width);
}

int alert(Context& context, std::string_view message, const AlertOptions& options) {
  std::vector<std::string> buttons = buttons_of(options);
  Rect inside = options.where ? *options.where : centred_alert_rect(message, buttons);
  if (options.beep) context.beep();

  Window window(context, inside, {}, WindowStyle{WindowKind::Alert, FrameStyle::Double, true});
  std::vector<std::string> lines = alert_lines(message);
  // The last line holds the buttons; text that would reach it is cut.
  int text_lines = std::min(static_cast<int>(lines.size()), std::max(1, window.lines() - 1));
  for (int i = 0; i < text_lines; ++i)
    window.centred_text(i + 1, lines[static_cast<std::size_t>(i)]);

  // Spread the buttons: equal gaps before, between and after them.
  int count = static_cast<int>(buttons.size());
  int total = 0;
  for (const std::string& b : buttons) total += static_cast<int>(b.size()) + 4;
  // In 40 columns, buttons of 9 and 16 leave 15, so the gap is 15 / 3 = 5 and the first button
  // starts at column 6.
  int gap = std::max(1, (window.columns() - total) / (count + 1));
  int column = std::max(1, (window.columns() - total - gap * (count - 1)) / 2 + 1);
  std::vector<PushButton*> made;
  for (const std::string& b : buttons) {
    made.push_back(&window.button(window.lines(), column, b));
    column += static_cast<int>(b.size()) + 4 + gap;
  }
  // An out-of-range default is pulled to the nearest button, which keeps the index below valid.
  int chosen_default = std::clamp(options.default_button, 1, count);
  PushButton& default_button = *made[static_cast<std::size_t>(chosen_default - 1)];
  window.set_default(default_button);
  window.set_focus(default_button);
  window.set_click_anywhere_chooses_default(count == 1);

  RunResult result = window.run();
  for (int i = 0; i < count; ++i) {
    if (result.is(*made[static_cast<std::size_t>(i)])) return i + 1;
  }
  // No button matched, so the window was closed in another way, such as by Esc.
  return 0;
}

bool wait_for_any_action(Context& context) {
  for (;;) {
    std::optional<platform::InputEvent> event = context.wait_event();
    // A wait may end without an event; just wait again.
    if (!event) continue;
    switch (event->kind) {
      case platform::InputKind::Quit:
        return false;
      case platform::InputKind::Key:
      case platform::InputKind::LeftPress:
      case platform::InputKind::RightPress:
        return true;
      default:
        break;
    }
  }
}

}  // namespace qvr::ui
