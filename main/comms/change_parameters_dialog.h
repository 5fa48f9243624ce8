// The Change Parameters window of the Communications menu: the direct and modem link
// settings of the live communication parameters, and Save to .\433QVR.CNF.
//
// Screen rows 4 to 21, columns 4 to 75, no title, help topic 2. The left half holds the
// direct link (channel initialization None / String / File, baud, port), the right half the
// modem (initialization, baud, port, Tone or Pulse dialing, phone number prefix and number).
//
//   - An option button sets its parameter at once.
//   - Leaving an edit field (Tab, Enter, a click elsewhere) copies all six texts into the
//     parameters, blank-padded to their widths, the two file names upper-cased. Texts that
//     were never edited keep what the file held (zero bytes in a first configuration).
//   - Enter in a field moves on: string -> file name -> that link's baud group; prefix ->
//     number -> "Ok".
//   - "Ok" keeps the edits for this run, "Cancel" and Esc put back every parameter as it was
//     when the window opened, "Save" writes the whole record to 433QVR.CNF and closes.
#pragma once

#include <filesystem>

#include "main/shell/config_file.h"
#include "main/ui/context.h"

namespace qvr::comms {

enum class ParametersOutcome { Kept, Cancelled, Saved, SaveFailed };

// Shows the window until "Ok", "Cancel", "Save" or Esc. help_topic is 2 while it is open and
// set back afterwards. A failed Save keeps the edits for the run and tells the user why.
ParametersOutcome run_change_parameters(ui::Context& ui, shell::ConfigRecord& config,
                                        const std::filesystem::path& program_directory,
                                        int& help_topic);

inline constexpr int kChangeParametersHelpTopic = 2;

}  // namespace qvr::comms
