/*
 * Finds a program file by turning the wanted name into a list of candidate names and testing them
 * against a directory. find_in_directory first tries each candidate as spelled, then lists the
 * directory and compares names without regard to case. find_along_path splits its list and asks
 * find_in_directory about one entry after another, stopping at the first hit.
 */
#include "platform/program_search.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "platform/native_file.h"

namespace qvr::platform {
namespace {

namespace fs = std::filesystem;

// Changes only A to Z, whatever the locale, so the bytes of UTF-8 letters pass through as they
// are.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return out;
}

#ifdef _WIN32
// Windows starts only files with a program extension, and its PATH entries hold drive
// letters ("C:\\bin"), so ';' alone separates them.
constexpr bool kNamesNeedExtension = true;
constexpr const char* kPathSeparators = ";";
#else
constexpr bool kNamesNeedExtension = false;
constexpr const char* kPathSeparators = ":;";
#endif

// The names a program may have on disk: as written and, where allowed, without a DOS
// program extension.
std::vector<std::string> candidate_names(std::string_view name, ProgramExtension extension) {
  std::vector<std::string> names{std::string(name)};
  if (extension == ProgramExtension::Required) return names;
  const std::string lowered = lower(name);
  for (const char* dos_extension : {".exe", ".com", ".bat"}) {
    // The length test keeps a bare ".exe" from becoming an empty name. "NAME.EXE" adds "NAME", cut
    // from the name as written.
    if (lowered.size() > 4 && lowered.ends_with(dos_extension)) {
      names.emplace_back(name.substr(0, name.size() - 4));
    }
  }
  if (kNamesNeedExtension && fs::path(lowered).extension().empty()) {
    for (const char* windows_extension : {".exe", ".com"}) {
      names.push_back(std::string(name) + windows_extension);
    }
  }
  return names;
}

}  // namespace

std::optional<fs::path> find_in_directory(const fs::path& directory, std::string_view name,
                                          ProgramExtension extension) {
  // These would name a directory and not a file in it.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const std::vector<std::string> candidates = candidate_names(name, extension);
  // All exact spellings are tried before any listing, so a plain match costs no directory scan.
  for (const std::string& candidate : candidates) {
    const fs::path exact = directory / candidate;
    if (is_executable_file(exact)) return exact;
  }
  // An empty path cannot be listed, so "." stands in for it; a hit is still joined to directory
  // and comes back as a bare file name.
  const fs::path listed = directory.empty() ? fs::path(".") : directory;
  for (const std::string& candidate : candidates) {
    const std::string wanted = lower(candidate);
    std::error_code error;
    // A directory that cannot be read ends the loop and counts as holding no match.
    for (fs::directory_iterator entry(listed, error), end; !error && entry != end;
         entry.increment(error)) {
      const std::string file_name = entry->path().filename().string();
      if (lower(file_name) == wanted && is_executable_file(directory / file_name)) {
        return directory / file_name;
      }
    }
  }
  return std::nullopt;
}

std::optional<fs::path> find_along_path(std::string_view search_path, std::string_view name,
                                        ProgramExtension extension) {
  std::string_view rest = search_path;
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of(kPathSeparators);
    const std::string_view directory = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // In "/bin::/usr/bin" the middle entry is empty and becomes ".".
    const fs::path dir = directory.empty() ? fs::path(".") : fs::path(directory);
    if (auto found = find_in_directory(dir, name, extension)) return found;
  }
  return std::nullopt;
}

}  // namespace qvr::platform
