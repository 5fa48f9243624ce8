// Finding the outside picture converter along PATH.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace qvr::pixconv {

// The converter's file: "CONVERT.EXE" in the first PATH directory that holds one, failing
// that "HJ.EXE" likewise. Names match without regard to case (an exact spelling wins in a
// directory); only executable regular files count. The extension must be there on disk: a
// bare "convert" is some other program (a picture tool of the same name is common on Linux),
// and running it would get the pictures deleted after a conversion that never happened.
// PATH entries are separated by ':' (';' is accepted too); an empty entry is the current
// directory. Only PATH is searched, not the program's own directory.
std::optional<std::filesystem::path> find_converter(std::string_view search_path);

}  // namespace qvr::pixconv
