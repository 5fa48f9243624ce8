// The Channel Setup window: one main channel's range and its five thresholds plus the
// frequency deviation of the setup, opened by "A" to "D" in the main setups window.
//
// Screen rows 12 to 21, columns 43 to 76, title "Channel " + letter + " Setup"; help topic 13,
// and 13 + n while edit field n is being edited. The fields show the values in the range's
// picture; leaving a field takes all six and pulls them into their allowed range. Another
// range keeps the raw values, so the shown values change by old divisor / new divisor.
//
//   Enter, Down: next field (after the frequency: "Save")   Up: previous field (before the
//   first: "Cancel")   Tab: fields 1 to 6, "Save", "Cancel", field 1   Up, Down outside the
//   fields: previous or next range (I5 to OFF, no wrap)
//   "Save": the values go into the setup as raw = shown x divisor, rounded, the channel
//   bytes from the four ranges   "Cancel", Esc: the setup stays as it was
#pragma once

#include "main/comms/setup_block.h"
#include "main/comms/setup_editor_context.h"

namespace qvr::comms {

inline constexpr int kChannelSetupHelpTopic = 13;

// channel 0 (A) to 3 (D). True when "Save" wrote the edits into the setup.
bool run_channel_editor(SetupEditorContext& editor, MainSetup& setup, int setup_number,
                        int channel);

}  // namespace qvr::comms
