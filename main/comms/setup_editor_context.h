// What the setups editors work with, and how an editor ended.
#pragma once

#include <string>

#include "main/comms/setup_printout.h"
#include "main/ui/context.h"
#include "platform/printer_port.h"

namespace qvr::comms {

struct SetupEditorContext {
  ui::Context& ui;
  std::string unit_type = "433";             // "431", "432" or "433", for the titles
  int& help_topic;                           // F1's page; each window sets its own
  platform::PrinterPort* printer = nullptr;  // LPT1; none: the print-out reports it
  PrinterPause pause = [](double) {};        // the program's wait between printer tries
};

// How the user left a setups editor. Only Activate recompiles and sends; Exit and Esc leave
// the remote as it was.
enum class EditorEnd { Activate, Exit, Escape };

struct EditorOutcome {
  EditorEnd end = EditorEnd::Exit;
  bool send_needed = false;  // the block must go back to the remote (with Activate)
  bool activate = false;     // a setup must be activated afterwards (with Activate)
};

// Prints the lines to LPT1; a printer that is missing or refuses them is told with an alert.
void print_setup_lines(SetupEditorContext& editor, const std::vector<std::string>& lines);

}  // namespace qvr::comms
