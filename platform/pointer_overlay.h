// Draws the mouse pointer onto a rendered frame (never into the adapter's memory, so that
// screen captures and the PCX writer never see it).
#pragma once

#include <cstdint>
#include <span>

#include "platform/display_adapter.h"
#include "platform/mouse.h"

namespace qvr::platform {

// rgb: kScreenWidth x kScreenHeight pixels. In graphics mode the pointer shape is drawn the
// way a mouse driver draws it (screen mask ANDed, cursor mask XORed, the hot spot on the
// position); in text mode the cell under the pointer is shown inverted. An invisible
// pointer draws nothing; parts beyond the screen edge are cut off.
void draw_pointer(std::span<std::uint32_t> rgb, VideoMode mode, const PointerView& pointer);

}  // namespace qvr::platform
