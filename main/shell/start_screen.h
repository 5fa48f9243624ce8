// The start-up screen: the shaded desktop behind the menus, with the package's title panel.
// The menu bar (row 1) and the status line (row 25) are drawn over it.
#pragma once

#include "main/ui/colours.h"
#include "platform/text_buffer.h"

namespace qvr::shell {

inline constexpr const char* kPackageTitle = "433QVR Power Quality Analysis";
inline constexpr const char* kPackageModels = "for the Velmora 431A, 432 and 433 analyzers";
inline constexpr const char* kMakerNotice = "Copyright (c) Velmora Instruments";

void draw_start_screen(platform::TextBuffer& screen, const ui::Theme& theme);

}  // namespace qvr::shell
