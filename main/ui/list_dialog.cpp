#include "main/ui/list_dialog.h"

#include <algorithm>

#include "main/ui/list_box.h"
#include "main/ui/push_button.h"
#include "main/ui/window.h"

namespace qvr::ui {

int choose_from_list(Context& context, const ListDialog& dialog) {
  if (dialog.items.empty()) return 0;
  int count = static_cast<int>(dialog.items.size());
  int lines = dialog.visible_lines > 0 ? dialog.visible_lines : std::min(count, 14);
  lines = std::clamp(lines, 1, 16);
  // Lines are never cut while the screen has room for them.
  int width = dialog.width;
  for (const std::string& item : dialog.items)
    width = std::max(width, static_cast<int>(item.size()));
  width = std::clamp(width, 10, 70);
  // Inside: the list's frame (lines + 2 high; the text with a blank each side and the
  // frame, width + 4 wide) one column in, a blank line and the button line.
  Rect inside = dialog.where ? *dialog.where : centred_rect(lines + 4, width + 6);

  Window window(context, inside, dialog.title);
  ListBox& list = window.list_box(1, 2, lines + 2, width + 4, dialog.items);
  list.select(dialog.preselected);
  int button_line = window.lines();
  int middle = window.columns() / 2;
  PushButton& ok = window.button(button_line, middle - 10, "OK");
  PushButton& cancel = window.button(button_line, middle + 3, "Cancel");
  window.set_default(ok);
  window.set_focus(list);

  RunResult result = window.run();
  if (result.cancelled() || result.is(cancel)) return 0;
  return list.selected();
}

}  // namespace qvr::ui
