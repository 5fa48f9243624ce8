// ascii43x [/qvr]: converts the events of an analyzer data diskette (or, with /qvr, of a
// transfer file) into an ASCII file. Diskette drives A and B are the disk images that the
// current directory's PLATFORM.INI (or QVR_DRIVE_A, QVR_DRIVE_B) names.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ascii/ascii_converter.h"
#include "ascii/terminal_console.h"
#include "platform/diskette.h"
#include "platform/settings.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error) {
    std::fprintf(stderr, "ascii43x: cannot find the current directory: %s\n",
                 error.message().c_str());
    return qvr::ascii::exit_code::kCannotOpen;
  }
  const qvr::platform::Settings settings =
      qvr::platform::Settings::load(current, [](const char* name) { return std::getenv(name); });
  for (const std::string& problem : settings.problems())
    std::fprintf(stderr, "ascii43x: %s\n", problem.c_str());
  qvr::platform::ImageDiskette diskette =
      qvr::platform::ImageDiskette::from_settings(settings.lookup());
  auto terminal = qvr::platform::Terminal::open(STDIN_FILENO, STDOUT_FILENO);
  if (!terminal.ok()) {
    std::fprintf(stderr, "ascii43x: %s\n", terminal.error().c_str());
    return qvr::ascii::exit_code::kCannotOpen;
  }
  qvr::ascii::TerminalConsole console(**terminal);
  qvr::ascii::AsciiConverter converter(console, diskette, qvr::ascii::source_mode_of(arguments),
                                       current);
  const int code = converter.run();
  console.print("\n");
  return code;
}
