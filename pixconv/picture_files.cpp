/*
 * Lists a directory's PCX files and derives each PIX name by replacing the last four characters. A
 * directory that cannot be opened gives an empty list, not an error.
 */
#include "pixconv/picture_files.h"

#include <algorithm>
#include <system_error>

namespace qvr::pixconv {
namespace {

namespace fs = std::filesystem;

bool has_pcx_extension(const std::string& name) {
  // A name of four characters or fewer has nothing before the extension, so ".PCX" alone is
  // refused.
  if (name.size() <= 4) return false;
  const std::string_view extension = std::string_view(name).substr(name.size() - 4);
  static constexpr std::string_view kUpper = ".PCX";
  static constexpr std::string_view kLower = ".pcx";
  for (std::size_t i = 0; i < 4; ++i) {
    if (extension[i] != kUpper[i] && extension[i] != kLower[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<Picture> list_pictures(const fs::path& directory) {
  std::vector<Picture> pictures;
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.front() == '.' || !has_pcx_extension(name)) continue;
    std::error_code type_error;
    if (!entry->is_regular_file(type_error)) continue;
    pictures.push_back({name, name.substr(0, name.size() - 4) + ".PIX"});
  }
  // Directory iteration has no defined order; sorting by character code fixes which picture comes
  // first, and puts "A.PCX" before "b.pcx".
  std::sort(pictures.begin(), pictures.end(),
            [](const Picture& a, const Picture& b) { return a.pcx_name < b.pcx_name; });
  return pictures;
}

}  // namespace qvr::pixconv
