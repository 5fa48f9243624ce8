// A location's files read whole for the disturbance list and the report: its list entry, its
// event index file and its event graph file, found by site ID.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "main/database/index_file.h"
#include "main/database/location_list_file.h"
#include "main/database/location_paths.h"

namespace qvr::exports {

struct SiteData {
  database::LocationEntry entry;
  database::IndexFile index;
  std::vector<std::uint8_t> graph;
  std::string first_version, second_version;  // of the transfer header at the graph's start
};

// The location with site_id. Errors, one line each: a site ID that is not four digits, no
// location list, no location with that site ID, an index or graph file that cannot be read or
// is damaged.
Result<SiteData> read_site(const database::LocationPaths& paths, std::string_view site_id);

}  // namespace qvr::exports
