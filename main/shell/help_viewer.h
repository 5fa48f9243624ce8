// The help viewer: F1 shows the page of the current help topic in a centred "HELP" window
// with a "Resume" button, or the alert or beep the help text gives for that topic.
#pragma once

#include "main/shell/help_file.h"
#include "main/ui/context.h"

namespace qvr::shell {

// Shows what help has for the topic and waits until the window or alert is closed (a
// button, Enter, Esc or a click). The screen is left as it was.
void show_help_page(ui::Context& ui, const HelpFile& help, int topic);

// Shows a help alert (its beep first when it has one) at its rows and columns.
void show_help_alert(ui::Context& ui, const HelpAlert& alert);

}  // namespace qvr::shell
