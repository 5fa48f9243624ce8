/*
 * Joins a directory and a file name, with defaults for empty parts: "/tmp" and "" give
 * "/tmp/out.asc".
 */
#include "ascii/destination.h"

namespace qvr::ascii {

std::string destination_path(std::string_view typed_path, std::string_view typed_name,
                             std::string_view current_directory) {
  std::string path(typed_path.empty() ? current_directory : typed_path);
  // The empty test comes first because back() needs at least one character.
  if (path.empty() || path.back() != '/') path += '/';
  path += typed_name.empty() ? kDefaultOutputName : typed_name;
  return path;
}

}  // namespace qvr::ascii
