#include "pixconv/converter_search.h"

#include "platform/program_search.h"

namespace qvr::pixconv {

// The extension must stand on disk: a bare "convert" is another program.
std::optional<std::filesystem::path> find_converter(std::string_view search_path) {
  using platform::ProgramExtension;
  if (auto found =
          platform::find_along_path(search_path, "CONVERT.EXE", ProgramExtension::Required))
    return found;
  return platform::find_along_path(search_path, "HJ.EXE", ProgramExtension::Required);
}

}  // namespace qvr::pixconv
