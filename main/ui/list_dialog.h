// A centred window with a scrolling list and the buttons "OK" and "Cancel": the user picks a
// line (Enter, double click or "OK") or cancels (Esc or "Cancel").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "main/ui/context.h"
#include "main/ui/geometry.h"

namespace qvr::ui {

struct ListDialog {
  std::string title = {};  // shown in the window's top frame
  std::vector<std::string> items = {};
  int width = 59;                  // columns for the lines (wider when a line is longer)
  int preselected = 1;             // 1-based
  int visible_lines = 0;           // 0: as many as fit, up to 14
  std::optional<Rect> where = {};  // inside rows and columns; none: centred
};

// Returns the 1-based line picked, or 0 when cancelled (or the list is empty).
int choose_from_list(Context& context, const ListDialog& dialog);

}  // namespace qvr::ui
