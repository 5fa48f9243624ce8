// Writing pictures as PNG files (screenshots of the headless presenter, test pictures).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/result.h"
#include "platform/display_adapter.h"

namespace qvr::platform {

// Writes width x height pixels (0x00RRGGBB, row after row) as an 8-bit RGB PNG file.
// Fails with a readable message when the sizes do not match or the file cannot be written.
Status write_png(const std::string& path, std::span<const std::uint32_t> rgb,
                 int width = kScreenWidth, int height = kScreenHeight);

// Renders the adapter's current screen and writes it.
Status write_screen_png(const std::string& path, const DisplayAdapter& adapter);

}  // namespace qvr::platform
