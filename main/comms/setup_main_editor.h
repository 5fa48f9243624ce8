// The Main Setups window: one of the remote's 16 main setups, paged with the arrows, each
// channel opened in the Channel Setup window with "A" to "D".
//
// Screen rows 11 to 20, columns 42 to 75, title "Remote " + unit type + " Main Setups", help
// topic 12, the text cursor shown. Buttons 1 "Activate", 2 "Print", 3 "Exit" (the default and
// first focus), 4 down arrow, 5 up arrow, 6 to 9 "A" to "D"; Tab visits them in that order.
//
//   Up, PgUp, the up arrow: next setup (16 wraps to 1)   Down, PgDn, the down arrow: previous
//   (1 wraps to 16); the setup shown is the one "Activate" activates
//   "Activate": leave, activate (and send when a channel was saved)
//   "Exit": leave, the setup number back to the active one   Esc: leave, the number stays
#pragma once

#include "main/comms/setup_block.h"
#include "main/comms/setup_editor_context.h"

namespace qvr::comms {

inline constexpr int kMainSetupsHelpTopic = 12;

// setup_number: in, the session's active setup number (1 to 16), where the window starts;
// out, the setup to activate after Activate, the number as last shown after Esc, and the
// number it had after Exit.
EditorOutcome run_main_setups_editor(SetupEditorContext& editor, SetupsData& data,
                                     int& setup_number);

}  // namespace qvr::comms
