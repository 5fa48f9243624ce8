/*
 * Holds one text value for each name in a fixed table and lets later sources write over earlier
 * ones. The constructor fills in the defaults, parse() writes the file's lines over them, and
 * apply_environment() writes over both. load() runs these in that order and resolves drive paths
 * last, so a relative path is joined to the program directory whichever source gave it. Lookups by
 * name go through the table first, which turns any spelling into the upper-case key that values_
 * uses.
 */
#include "platform/settings.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace qvr::platform {

namespace {

namespace fs = std::filesystem;

std::string upper(std::string_view text) {
  std::string out(text);
  // The unsigned char parameter matters: toupper is undefined for the negative values a plain char
  // can hold.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// The result is a view into the caller's text and must not outlive it. Dropping '\r' is what makes
// CR LF files work, since parse() splits at '\n' alone.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

const SettingDefinition* definition_of_name(std::string_view name) {
  const std::string key = upper(name);
  for (const SettingDefinition& d : setting_definitions()) {
    if (d.name == key) return &d;
  }
  return nullptr;
}

// A drive letter's setting name: "A:" for 'a' or 'A'; empty outside A to D.
std::string drive_name(char letter) {
  const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (up < 'A' || up > 'D') return {};
  return std::string(1, up) + ":";
}

// The letter of "C" or "c:"; nullopt for anything else.
std::optional<char> drive_letter_text(std::string_view text) {
  // "c:" and "C" both give 'C', while "7", "CD" and an empty text give nullopt. Letters beyond D
  // pass here, unlike in drive_name().
  if (text.size() == 2 && text[1] == ':') text.remove_suffix(1);
  if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

#ifdef _WIN32
// On Windows the DOS names of the serial ports are the system's own.
constexpr const char* kDefaultCom1 = "COM1";
constexpr const char* kDefaultCom2 = "COM2";
#else
constexpr const char* kDefaultCom1 = "/dev/ttyS0";
constexpr const char* kDefaultCom2 = "/dev/ttyS1";
#endif

}  // namespace

const std::vector<SettingDefinition>& setting_definitions() {
  // Built once, on the first call, and never changed, so the pointers definition_of_name() hands
  // out stay valid.
  static const std::vector<SettingDefinition> definitions = {
      {"COM1", "QVR_COM1", kDefaultCom1},
      {"COM2", "QVR_COM2", kDefaultCom2},
      // Empty: the file LPT1.OUT in the program directory (see open_printer_port).
      {"LPT1", "QVR_LPT1", ""},
      {"A:", "QVR_DRIVE_A", "DRIVE_A"},
      {"B:", "QVR_DRIVE_B", "DRIVE_B"},
      {"C:", "QVR_DRIVE_C", "."},
      {"D:", "QVR_DRIVE_D", ""},
      {"CURRENT", "QVR_CURRENT", "C"},
  };
  return definitions;
}

Settings::Settings() {
  for (const SettingDefinition& d : setting_definitions())
    values_[std::string(d.name)] = d.default_value;
}

Settings Settings::parse(std::string_view text) {
  Settings settings;
  int line_number = 0;
  std::size_t start = 0;
  // With <= a last line without a newline is still read. A text that ends in a newline gets one
  // more pass with an empty line, which is skipped.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trimmed(text.substr(start, end - start));
    start = end + 1;
    // Counted before blank and comment lines are skipped, so a reported number is the line's place
    // in the file.
    ++line_number;
    if (line.empty() || line.front() == ';') continue;
    // Only the first '=' separates, so a value may itself contain one.
    const auto equals = line.find('=');
    const std::string where =
        std::string(kSettingsFileName) + " line " + std::to_string(line_number);
    if (equals == std::string_view::npos) {
      settings.problems_.push_back(where + ": not NAME=value: " + std::string(line));
      continue;
    }
    const std::string_view name = trimmed(line.substr(0, equals));
    const SettingDefinition* definition = definition_of_name(name);
    if (definition == nullptr) {
      settings.problems_.push_back(where + ": unknown name " + std::string(name));
      continue;
    }
    const std::string value(trimmed(line.substr(equals + 1)));
    // A refused CURRENT leaves the value set before it, be it the default or an earlier line's.
    if (definition->name == "CURRENT" && !drive_letter_text(value)) {
      settings.problems_.push_back(where + ": CURRENT must be a drive letter: " + value);
      continue;
    }
    // When a name appears twice, the later line wins.
    settings.values_[std::string(definition->name)] = value;
  }
  return settings;
}

Settings Settings::load(const fs::path& program_directory, const EnvironmentLookup& environment) {
  Settings settings;
  const fs::path file = program_directory / kSettingsFileName;
  std::ifstream in(file, std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    // Replaces the whole object, problems included, so this has to come before the environment is
    // applied.
    settings = parse(text.str());
  }
  settings.apply_environment(environment);
  settings.resolve_drive_paths(program_directory);
  return settings;
}

void Settings::apply_environment(const EnvironmentLookup& environment) {
  // Calling an empty std::function would throw, so no lookup means no overrides.
  if (!environment) return;
  for (const SettingDefinition& d : setting_definitions()) {
    const char* value = environment(std::string(d.variable).c_str());
    if (value != nullptr) values_[std::string(d.name)] = std::string(trimmed(value));
  }
}

std::optional<std::string> Settings::value(std::string_view name) const {
  const SettingDefinition* definition = definition_of_name(name);
  if (definition == nullptr) return std::nullopt;
  const auto found = values_.find(definition->name);
  return found == values_.end() ? std::string() : found->second;
}

const char* Settings::lookup_variable(const char* variable) const {
  if (variable == nullptr) return nullptr;
  for (const SettingDefinition& d : setting_definitions()) {
    // Variable names are compared exactly, unlike setting names: "qvr_lpt1" finds nothing.
    if (d.variable != variable) continue;
    const auto found = values_.find(d.name);
    if (found == values_.end() || found->second.empty()) return nullptr;
    return found->second.c_str();
  }
  return nullptr;
}

EnvironmentLookup Settings::lookup() const {
  // The function holds a bare pointer to this object: it must not be called after the object is
  // gone, and a copy of the Settings does not take it over.
  return [this](const char* variable) { return lookup_variable(variable); };
}

char Settings::current_drive() const {
  // parse() refuses a CURRENT that is no letter, but apply_environment() stores what it is given,
  // so the fallback is needed here: "7" from the environment reads as 'C'.
  return drive_letter_text(value("CURRENT").value_or("C")).value_or('C');
}

std::optional<fs::path> Settings::drive_path(char letter) const {
  const std::string name = drive_name(letter);
  if (name.empty()) return std::nullopt;
  const std::string path = value(name).value_or("");
  if (path.empty()) return std::nullopt;
  return fs::path(path);
}

void Settings::resolve_drive_paths(const fs::path& base) {
  for (char letter = 'A'; letter <= 'D'; ++letter) {
    // The constructor has already entered A: to D:, so this reference reaches an existing value.
    // An empty one is left alone, otherwise it would become the base directory and drive_path()
    // would no longer report the drive as absent. With base /opt/q, "." becomes "/opt/q/" and
    // "DRIVE_A" becomes "/opt/q/DRIVE_A".
    std::string& path = values_[drive_name(letter)];
    if (!path.empty() && fs::path(path).is_relative())
      path = (base / path).lexically_normal().string();
  }
}

}  // namespace qvr::platform
