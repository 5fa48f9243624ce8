#include "pixconv/converter_search.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>

namespace qvr::pixconv {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return out;
}

bool is_executable_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> find_in_directory(const fs::path& directory, std::string_view name) {
  const fs::path exact = directory / std::string(name);
  if (is_executable_file(exact)) return exact;
  const std::string wanted = lower(name);
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string file_name = entry->path().filename().string();
    if (lower(file_name) == wanted && is_executable_file(directory / file_name)) {
      return directory / file_name;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> find_along_path(std::string_view search_path, std::string_view name) {
  std::string_view rest = search_path;
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of(":;");
    const std::string_view directory = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const fs::path dir = directory.empty() ? fs::path(".") : fs::path(directory);
    if (auto found = find_in_directory(dir, name)) return found;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> find_converter(std::string_view search_path) {
  if (auto found = find_along_path(search_path, "CONVERT.EXE")) return found;
  return find_along_path(search_path, "HJ.EXE");
}

}  // namespace qvr::pixconv
