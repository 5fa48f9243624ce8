// Names of the database files below the program directory. File names keep their upper-case
// 8.3 spelling on disk.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace qvr::database {

inline constexpr std::string_view kDatabaseDirectoryName = "433DAT";
inline constexpr std::string_view kLocationListFileName = "FILELIST.VLM";
inline constexpr std::string_view kTransferFileName = "TEMP.$$$";

// Site IDs are four decimal digits, "0000" to "9999".
inline constexpr int kSiteNumberCount = 10000;

// "0007" for 7; nullopt outside 0-9999.
std::optional<std::string> site_id_text(int site_number);
// The number of a site ID text; nullopt unless it is exactly four decimal digits (so that a
// damaged list entry can never put anything else into a file name).
std::optional<int> site_number_of(std::string_view site_id);

// The files of the database, for one program directory.
class LocationPaths {
 public:
  explicit LocationPaths(std::filesystem::path program_directory)
      : program_directory_(std::move(program_directory)) {}

  const std::filesystem::path& program_directory() const { return program_directory_; }
  std::filesystem::path transfer_file() const { return program_directory_ / kTransferFileName; }
  std::filesystem::path database_directory() const {
    return program_directory_ / kDatabaseDirectoryName;
  }
  std::filesystem::path list_file() const { return database_directory() / kLocationListFileName; }
  // INDX<site ID>.DTA and GRAF<site ID>.DTA; callers pass a checked four-digit site ID.
  std::filesystem::path index_file(std::string_view site_id) const;
  std::filesystem::path graph_file(std::string_view site_id) const;

  // Creates 433DAT when it is missing.
  Status ensure_database_directory() const;

 private:
  std::filesystem::path program_directory_;
};

}  // namespace qvr::database
