/*
 * Hands lines to the printer if there is one and alerts the user when printing fails.
 */
#include "main/comms/setup_editor_context.h"

#include "main/ui/alert.h"

namespace qvr::comms {

void print_setup_lines(SetupEditorContext& editor, const std::vector<std::string>& lines) {
  if (editor.printer != nullptr && print_lines(*editor.printer, lines, editor.pause)) return;
  ui::alert(editor.ui, kPrinterNotReady);
}

}  // namespace qvr::comms
