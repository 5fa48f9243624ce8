// Finding an executable by name in a directory or along a PATH-style list of directories.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace qvr::platform {

// Whether a DOS program extension (.EXE, .COM or .BAT) written in the name may be missing
// from the file's name on disk.
enum class ProgramExtension {
  MayBeLeftOff,
  Required,
};

// An executable regular file in `directory` (empty: the current one) named `name`: the exact
// spelling first, then any spelling that differs only in case (DOS names are upper case, ours
// on disk lower case). With MayBeLeftOff, "NAME.EXE" also finds "name".
std::optional<std::filesystem::path> find_in_directory(const std::filesystem::path& directory,
                                                       std::string_view name,
                                                       ProgramExtension extension);

// The first of the directories in search_path that holds the program, as find_in_directory
// finds it there. Entries are separated by ':' (';' is accepted too, as on DOS); an empty
// entry is the current directory, as the shells read it.
std::optional<std::filesystem::path> find_along_path(std::string_view search_path,
                                                     std::string_view name,
                                                     ProgramExtension extension);

}  // namespace qvr::platform
