// The "Change Default Frequency" dialog of the Events menu (text mode).
//
// A window on rows 10-14, columns 19-61: "Enter default frequency (45 to 65)", a 5-character
// field at line 2 column 38 showing the current value in hertz (tenths / 10, no trailing
// zeros), and the buttons "Change" (line 5, column 3) and "Cancel" (line 5, column 32).
// Change, or Enter in the field, takes the field's number x 10 rounded to whole tenths: 450 to
// 650 is stored and the dialog closes; anything else beeps and the dialog stays. Cancel or
// Esc closes it without a change.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "main/ui/context.h"

namespace qvr::output {

inline constexpr std::string_view kFrequencyPromptText = "Enter default frequency (45 to 65)";
inline constexpr std::string_view kChangeButtonText = "Change";
inline constexpr std::string_view kCancelButtonText = "Cancel";

// "60" for 600, "59.9" for 599, "65" for 650.
std::string frequency_hertz_text(int tenths);
// The field's text as tenths of a hertz (the number x 10, rounded), when it is a number
// whose result lies in 450..650.
std::optional<int> parse_frequency_tenths(std::string_view field_text);

// Stores the accepted value: the help file's bytes 509-512 and its in-memory copy (the shell
// passes HelpFile::set_default_frequency). An error is shown in an alert after the dialog
// closes; the value counts as changed.
using FrequencyStore = std::function<Status(int tenths)>;

// Runs the dialog. Returns the new default frequency in tenths, or nothing when cancelled.
std::optional<int> run_default_frequency_dialog(ui::Context& ui, int current_tenths,
                                                const FrequencyStore& store);

}  // namespace qvr::output
