// A short typed entry on the graphics screen: a field of fixed width at a pixel position that
// takes only the characters it allows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/painter.h"

namespace qvr::output {

struct LineInputField {
  platform::PixelPoint top_left;
  int width = 8;             // characters
  std::string_view allowed;  // the characters that may be typed
  int foreground = 0;        // the field's colours while it is edited
  int background = 15;
};

// Edits initial in the field. The whole initial text is preselected: the first character
// typed replaces it, Backspace clears it. Characters outside `allowed` and beyond the width
// beep. Enter or a left click accepts the text; Esc (or a right click) gives nullopt.
std::optional<std::string> read_graphics_line(platform::Console& console,
                                              platform::Painter& painter,
                                              const LineInputField& field, std::string initial);

}  // namespace qvr::output
