// The platform settings file PLATFORM.INI in the program directory: which Linux resource each
// DOS name of the package stands for.
//
//   ; comment lines start with a semicolon
//   COM1=/dev/ttyS0          serial ports (device paths: /dev/ttyS*, /dev/ttyUSB*, a pty)
//   COM2=/dev/ttyS1
//   LPT1=file:LPT1.OUT       the printer port (file:PATH, device:PATH, command:LINE, PATH)
//   A:=DRIVE_A               drive letters: a disk image file (for the data disk reader) or a
//   B:=DRIVE_B               directory (for Locations Backup and Restore)
//   C:=.
//   D:=
//   CURRENT=C                the current drive: the program directory's letter
//
// Names are not case-sensitive; blanks around names and values are dropped. Relative paths
// of drives are taken from the program directory. An environment variable QVR_<NAME> overrides the
// file: QVR_COM1, QVR_COM2, QVR_LPT1, QVR_DRIVE_A ... QVR_DRIVE_D, QVR_CURRENT. Without a
// file every name has its default, so the package runs out of the box.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvr::platform {

inline constexpr std::string_view kSettingsFileName = "PLATFORM.INI";

// getenv in programs, a map in tests.
using EnvironmentLookup = std::function<const char*(const char*)>;

struct SettingDefinition {
  std::string_view name;      // as written in the file, upper case
  std::string_view variable;  // the environment variable that overrides it
  std::string_view default_value;
};

// Every name the file knows, in the order the file documents them.
const std::vector<SettingDefinition>& setting_definitions();

class Settings {
 public:
  // The defaults only.
  Settings();

  // Reads the settings text (the content of PLATFORM.INI) over the defaults. Lines that are
  // not a known NAME=value are skipped and reported in problems().
  static Settings parse(std::string_view text);
  // program_directory/PLATFORM.INI over the defaults (a missing file is no problem), then
  // the environment over both; relative drive paths are then made absolute from the program
  // directory.
  static Settings load(const std::filesystem::path& program_directory,
                       const EnvironmentLookup& environment);

  // Applies the QVR_<NAME> variables that are set (an empty variable sets an empty value).
  void apply_environment(const EnvironmentLookup& environment);

  // The value of a name ("COM1", "lpt1", "A:"); nullopt for a name the file does not know.
  std::optional<std::string> value(std::string_view name) const;
  // The value behind an environment-style name ("QVR_DRIVE_A", "QVR_LPT1"), for code that
  // reads its settings through a lookup function. Null for names of no setting and for
  // empty values. The text stays valid as long as the Settings object is unchanged.
  const char* lookup_variable(const char* variable) const;
  // lookup_variable as a function object (it refers to this object).
  EnvironmentLookup lookup() const;

  // The current drive letter (upper case, A to Z); a value that is no letter gives C.
  char current_drive() const;
  // The path of drive A to D (either case); nullopt when it is empty or no such drive.
  std::optional<std::filesystem::path> drive_path(char letter) const;
  // Makes relative drive paths absolute from base.
  void resolve_drive_paths(const std::filesystem::path& base);

  // One line for each line of the file that was skipped or value that was refused.
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::map<std::string, std::string, std::less<>> values_;
  std::vector<std::string> problems_;
};

}  // namespace qvr::platform
