// Alerts: a message window with one or more buttons.
//
// The message uses "|" as a line break; each line is centred. The window is centred on the
// screen, sized to its text and buttons, unless the caller gives the rows and columns of
// its inside. Lines are written from window line 1; the buttons stand on the last line,
// spread evenly. The single button reads "Press space bar" unless others are named; with one
// button Space, Enter or a left click anywhere closes the alert. Most alerts beep first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/ui/context.h"
#include "main/ui/geometry.h"

namespace qvr::ui {

inline constexpr std::string_view kPressSpaceBar = "Press space bar";

struct AlertOptions {
  std::optional<Rect> where = {};         // inside rows and columns; none: centred
  std::vector<std::string> buttons = {};  // none: the single "Press space bar"
  bool beep = true;                       // beep before showing it
  int default_button = 1;                 // 1-based; it also starts with the focus
};

// Shows the alert until a button is chosen. Returns the button's 1-based position among the
// alert's buttons, or 0 when Esc (or Quit) closed it.
int alert(Context& context, std::string_view message, const AlertOptions& options = {});

// Splits a message at "|" into its lines.
std::vector<std::string> alert_lines(std::string_view message);

// The inside rows and columns a centred alert of this message and these buttons takes.
Rect centred_alert_rect(std::string_view message, const std::vector<std::string>& buttons);

// Waits for any key or left click (for "press any key" texts). Returns false on Quit.
bool wait_for_any_action(Context& context);

}  // namespace qvr::ui
