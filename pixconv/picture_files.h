// The PCX pictures of a directory and the names of their PIX conversions.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qvr::pixconv {

struct Picture {
  std::string pcx_name;  // the file's name as it is on disk, e.g. "PLOT1.PCX" or "plot1.pcx"
  std::string pix_name;  // the same name with ".PIX" in place of its extension
};

// Every picture in `directory` whose name ends in ".PCX" (any case), sorted by name. Only
// ordinary files count: no directories, and no names starting with '.', which are hidden
// files here. The PIX name keeps the whole name before the final ".PCX", so "plot.v2.pcx"
// becomes "plot.v2.PIX"; a name cut at its first '.' would point at another file.
std::vector<Picture> list_pictures(const std::filesystem::path& directory);

}  // namespace qvr::pixconv
