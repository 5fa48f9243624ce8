// The qvrtool commands that export a location's events: events, comtrade, samples, trend,
// harmonics and render (each takes the site ID of a location of the program directory).
#pragma once

#include <span>
#include <string>

#include "tools/qvrtool/commands.h"

namespace qvr::qvrtool {

int events_command(std::span<const std::string> args, CommandContext& context);
int comtrade_command(std::span<const std::string> args, CommandContext& context);
int samples_command(std::span<const std::string> args, CommandContext& context);
int trend_command(std::span<const std::string> args, CommandContext& context);
int harmonics_command(std::span<const std::string> args, CommandContext& context);
int render_command(std::span<const std::string> args, CommandContext& context);

}  // namespace qvr::qvrtool
