// The backup set of one location on another drive: SiteIDH (the location's 270-byte list
// entry), SiteIDX (a copy of its event index file) and SiteGRF (a copy of its event graph
// file).
//
// Writing a set over an older one can be cut off at any moment. The three new files are
// written complete beside their names first; then the old SiteIDH goes, the new SiteIDX and
// SiteGRF are put in place, and the new SiteIDH comes last. So wherever the writing stops, a
// SiteIDH on the drive always stands beside the index and graph files written with it, and
// without one nothing is restored. Restore also checks that the three files belong together
// (the entry's date, time and event count are those of the graph file's header; the index
// file is whole and points inside the graph file), so that a set mixed or cut by other means
// is refused instead of becoming a location made of two.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "common/byte_order.h"
#include "common/result.h"
#include "main/database/location_list_file.h"

namespace qvr::database {

inline constexpr const char* kBackupEntryName = "SiteIDH";
inline constexpr const char* kBackupIndexName = "SiteIDX";
inline constexpr const char* kBackupGraphName = "SiteGRF";

// Writes the set for entry and the location's two files into directory, in the order above.
Status write_backup_set(const std::filesystem::path& directory, const LocationEntry& entry,
                        const std::filesystem::path& index_file,
                        const std::filesystem::path& graph_file);

// Why the three files of a set do not belong together; nullopt when they do.
std::optional<std::string> backup_set_problem(const LocationEntry& entry, ByteView index,
                                              ByteView graph);

}  // namespace qvr::database
