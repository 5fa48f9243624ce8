/*
 * Puts on the screen what HelpFile::show returns for a topic: a beep, an alert or a page. A beep
 * returns at once, while a page stays up in window.run until the user closes it.
 */
#include "main/shell/help_viewer.h"

#include <variant>

#include "main/ui/ui.h"

namespace qvr::shell {

namespace {

ui::Rect rect_of(const TextArea& area) {
  return {area.top_row, area.left_column, area.bottom_row, area.right_column};
}

void show_page(ui::Context& ui, const HelpPage& page) {
  ui::Window window(ui, rect_of(page.window), page.title);
  for (std::size_t k = 0; k < page.lines.size(); ++k) {
    window.text(static_cast<int>(k) + 1, 1, page.lines[k]);
  }
  ui::PushButton& resume = window.button(page.resume_line, page.resume_column, kHelpResumeText);
  window.set_default(resume);
  window.set_click_anywhere_chooses_default(true);
  window.run();
}

}  // namespace

void show_help_alert(ui::Context& ui, const HelpAlert& alert) {
  ui::alert(ui, alert.text,
            {.where = rect_of(alert.area), .buttons = {alert.button}, .beep = alert.beep});
}

void show_help_page(ui::Context& ui, const HelpFile& help, int topic) {
  const HelpView view = help.show(topic);
  if (std::holds_alternative<HelpBeep>(view)) {
    ui.beep();
  } else if (const auto* alert = std::get_if<HelpAlert>(&view)) {
    show_help_alert(ui, *alert);
  } else {
    show_page(ui, std::get<HelpPage>(view));
  }
}

}  // namespace qvr::shell
