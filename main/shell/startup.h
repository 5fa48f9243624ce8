// 433main from its first instruction to its last: the start-up steps, the main loop and the
// shut-down.
//
// Start-up, in this order: the PDLOAD check (without it a message on the plain text screen
// and the end), the resident driver, /B, /F: into the help file, graphics mode 9, the outside
// command "PX", the printer setup, the start-up screen and the mouse, the low-memory warning,
// .\433QVR.CNF read or created, the help text (its alert ends the program), then the menu
// bar, the status line and its clock, F1, and the main loop. Shut down clears the screen and
// always removes the plot cache files CACHE.DAT and CACHE.ID.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string_view>

#include "common/result.h"
#include "main/database/file_store.h"
#include "main/shell/main_menu.h"
#include "main/shell/shell_state.h"
#include "platform/console.h"
#include "platform/settings.h"

namespace qvr::shell {

inline constexpr std::string_view kCacheDataFileName = "CACHE.DAT";
inline constexpr std::string_view kCacheIdFileName = "CACHE.ID";
inline constexpr std::string_view kStartCommand = "PX";
// Start-up warns when less than this many units of 1024 bytes are free.
inline constexpr std::uint64_t kLowMemoryKilobytes = 120;
inline constexpr const char* kLowMemoryText =
    "W A R N I N G  !|To less free DOS-memory, some parts of |program may fail to allocate memory "
    "!";

// What the program takes from its surroundings. The program fills it from the real system;
// tests give their own.
struct ProgramEnvironment {
  std::filesystem::path program_directory;
  platform::Settings settings;
  // Called once the command line was accepted, so that a refused start opens no window.
  std::function<Result<std::unique_ptr<platform::Console>>()> make_console;
  // The plain text screen (the refusal message) and where start-up problems are reported.
  std::ostream* text_screen = nullptr;
  std::ostream* error_output = nullptr;
  // Free memory in bytes; nullopt when unknown (no warning is then given).
  std::function<std::optional<std::uint64_t>()> free_memory;
  database::FreeSpaceProbe free_space;
  // Runs an outside command with its output discarded; its outcome is ignored.
  std::function<void(std::string_view command)> run_outside_command;
  // The resident driver: installed once PDLOAD was seen, removed at the end; its poll runs
  // before every key look of the graphics screens (true while it has background work).
  std::function<void()> install_driver;
  std::function<void()> remove_driver;
  std::function<bool()> driver_poll;
  // At Exit, before the screen is cleared: lets the driver finish the picture it is sending
  // (row 25 says so; its text goes in the given attribute).
  std::function<void(platform::Console&, std::uint8_t status_attribute)> finish_printing;
  // Adds the other subsystems' menu item handlers to the shell's own.
  std::function<void(MenuTable&)> wire_menu;
  // Sets the hooks of the state that reach other subsystems (select_location, show_event).
  std::function<void(ShellState&)> wire_state;
};

// Runs the program for its command line (the arguments after the program name). Returns the
// exit status: 0, or 1 when the console could not be opened.
int run_main_program(std::string_view command_line, ProgramEnvironment& environment);

// The drive letters Backup and Restore may use: every drive A to D whose path is not a disk
// image file, and the current drive.
database::DriveMap drive_map_from(const platform::Settings& settings);

// Removes CACHE.DAT and CACHE.ID (and a half-written CACHE.ID) from the program directory
// when they exist: at every start and at every end.
void remove_plot_cache_files(const std::filesystem::path& program_directory);

}  // namespace qvr::shell
