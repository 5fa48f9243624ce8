// The Sensor Setups window: one of the remote's 8 sensor channels, its on/off status and its
// span, zero, units and sensitivity.
//
// Screen rows 11 to 20, columns 42 to 74, title "Remote " + unit type + " Sensor Setups",
// help topic 10, and 11 while a field is being edited. Buttons 1 "Activate", 2 "Print",
// 3 "Exit" (the default and first focus), 4 up arrow (next channel, 8 wraps to 1), 5 down
// arrow (previous, 1 wraps to 8); option buttons 6 "On" and 7 "Off"; fields span, zero,
// units and sensitivity (shown as percent).
//
//   Tab: "Activate", "Print", "Exit", up arrow, down arrow, "On", "Off", fields 1 to 4,
//   "Activate"   Up, Down (PgUp, PgDn): in a field the previous or next field (Enter the next
//   one too); on "On"/"Off" the status on or off; on the arrows the next or previous
//   channel; on the other buttons nothing
//   Leaving a field stores all four fields into the channel's entry.
//   "Activate": leave; when the status word changed, the block is sent and the active setup
//   activated again   "Exit", Esc: leave, nothing is sent
#pragma once

#include "main/comms/setup_block.h"
#include "main/comms/setup_editor_context.h"

namespace qvr::comms {

inline constexpr int kSensorSetupsHelpTopic = 10;
inline constexpr int kSensorFieldHelpTopic = 11;

EditorOutcome run_sensor_setups_editor(SetupEditorContext& editor, SetupsData& data);

}  // namespace qvr::comms
