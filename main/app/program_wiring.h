// What 433main adds to the shell: the environment of the running system (console, free
// memory and disk space, the outside command, the resident driver on LPT1) and the other
// subsystems' screens behind the menu items.
#pragma once

#include <filesystem>
#include <iosfwd>

#include "main/shell/startup.h"
#include "platform/command_interpreter.h"

namespace qvr::app {

// The environment of a run in program_directory (the current directory), with settings from
// its PLATFORM.INI and the process environment.
shell::ProgramEnvironment system_environment(const std::filesystem::path& program_directory,
                                             const platform::CommandInterpreter& interpreter,
                                             std::ostream& text_screen, std::ostream& errors);

// Puts the other subsystems' screens into the menu table and the state's hooks.
void wire_subsystems(shell::ProgramEnvironment& environment);

}  // namespace qvr::app
