/*
 * Converts between site numbers and four-digit IDs, puts such IDs into the index and graph file
 * paths, and creates the directory that holds those files.
 */
#include "main/database/location_paths.h"

#include <system_error>

namespace qvr::database {

std::optional<std::string> site_id_text(int site_number) {
  if (site_number < 0 || site_number >= kSiteNumberCount) return std::nullopt;
  std::string text(4, '0');
  // Digits are filled from the right and the loop always runs four times, so leading zeros stay:
  // 42 gives "0042".
  for (int i = 3; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = static_cast<char>('0' + site_number % 10);
    site_number /= 10;
  }
  return text;
}

std::optional<int> site_number_of(std::string_view site_id) {
  if (site_id.size() != 4) return std::nullopt;
  int number = 0;
  for (char c : site_id) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::filesystem::path LocationPaths::index_file(std::string_view site_id) const {
  return database_directory() / ("INDX" + std::string(site_id) + ".DTA");
}

std::filesystem::path LocationPaths::graph_file(std::string_view site_id) const {
  return database_directory() / ("GRAF" + std::string(site_id) + ".DTA");
}

Status LocationPaths::ensure_database_directory() const {
  std::error_code error;
  const auto directory = database_directory();
  if (std::filesystem::is_directory(directory, error)) return Status::success();
  // Only the last path level is created, so the program directory must exist. An error counts only
  // if the directory is still absent, since another process may have just made it.
  std::filesystem::create_directory(directory, error);
  if (error && !std::filesystem::is_directory(directory)) {
    return make_error("Cannot create the directory " + directory.string() + ": " + error.message());
  }
  return Status::success();
}

}  // namespace qvr::database
