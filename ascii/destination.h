// Where the ASCII file goes: the path typed on the output screen (or the current directory)
// and the file name typed there (or out.asc).
#pragma once

#include <string>
#include <string_view>

namespace qvr::ascii {

inline constexpr std::string_view kDefaultOutputName = "out.asc";

// An empty path is the current directory followed by "/" (the root already ends with one);
// a typed path gets "/" appended unless it ends with one. An empty name is out.asc.
std::string destination_path(std::string_view typed_path, std::string_view typed_name,
                             std::string_view current_directory);

}  // namespace qvr::ascii
