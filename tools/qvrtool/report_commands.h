// The qvrtool commands about a location's RMS disturbances: disturbances (the list with its
// curve verdicts) and report (the whole location as a page a browser opens from disk).
#pragma once

#include <span>
#include <string>

#include "tools/qvrtool/commands.h"

namespace qvr::qvrtool {

int disturbances_command(std::span<const std::string> args, CommandContext& context);
int report_command(std::span<const std::string> args, CommandContext& context);

}  // namespace qvr::qvrtool
