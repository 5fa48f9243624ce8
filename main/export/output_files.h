// Writing an export: the whole output goes to a new file beside the target and is renamed
// over it once complete, so that a failed export never leaves a partial file where the user
// asked for one. The target's directory must exist: a missing one is an error, never created.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace qvr::exports {

Status write_output(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
Status write_output(const std::filesystem::path& target, std::string_view text);
// A PNG picture of width x height pixels (0x00RRGGBB).
Status write_png_output(const std::filesystem::path& target, std::span<const std::uint32_t> rgb,
                        int width, int height);

// Several files that belong together: either all are in place, or none of those written is
// left when one fails.
struct OutputFile {
  std::filesystem::path target;
  std::vector<std::uint8_t> bytes;
};
Status write_outputs(const std::vector<OutputFile>& files);

}  // namespace qvr::exports
