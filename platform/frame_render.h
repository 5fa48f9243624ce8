// Turning the adapter's memory into a picture a presenter can show or save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/display_adapter.h"

namespace qvr::platform {

inline constexpr std::size_t kFramePixels =
    static_cast<std::size_t>(kScreenWidth) * static_cast<std::size_t>(kScreenHeight);

// Renders the screen of the current mode into rgb (kScreenWidth x kScreenHeight pixels, row
// after row, each 0x00RRGGBB). Text mode: each cell's glyph in its attribute's colours
// (foreground bits 0-3, background bits 4-7, so a set blink bit shows as a bright
// background), and the text cursor, when visible, as an underline on the cell's last two
// pixel rows in its foreground colour. Graphics mode: the planes through the palette.
// Fails (writing nothing) when rgb holds fewer than kFramePixels values.
Status render_frame(const DisplayAdapter& adapter, std::span<std::uint32_t> rgb);
std::vector<std::uint32_t> render_frame(const DisplayAdapter& adapter);

// The text screen as 25 lines of 80 characters, code page 437 shown as UTF-8 (box drawing
// and symbols readable in any editor), lines separated by '\n'.
std::string dump_text(const DisplayAdapter& adapter);

}  // namespace qvr::platform
