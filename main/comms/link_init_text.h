// The text a link sends right after the port opens: the channel initialization of a direct
// link, or the modem initialization followed by the program's own modem settings.
//
//   direct:  None ""        String the stored string without trailing blanks (no CR)
//            File   the file's bytes without trailing blanks
//   modem:   None ""        String the stored string without trailing blanks, then CR
//            File   the file's bytes
//            and then, after trailing blanks are stripped, "ATE0V0S7=300X4" CR (no echo,
//            numeric result codes, a 300 s carrier wait, extended result codes).
//
// An initialization file is a plain file of the program directory, named by the stored
// file name. Names keep their upper case on disk; a file whose name differs only in case is
// found too, so that a file copied under a lower-case name still works.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "main/shell/config_file.h"

namespace qvr::comms {

inline constexpr std::string_view kModemSettingString = "ATE0V0S7=300X4";

enum class InitTextFor { Direct, Modem };

// The initialization text for one kind of link, or, when its file cannot be read, an error
// whose message is the alert text "Error opening file " + the file name.
Result<std::string> initialization_text(const shell::LinkSettings& settings, InitTextFor kind,
                                        const std::filesystem::path& program_directory);

// The text without blanks at its end.
std::string without_trailing_blanks(std::string_view text);

}  // namespace qvr::comms
