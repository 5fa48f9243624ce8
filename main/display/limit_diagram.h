// The limit diagram of the RMS limit events: the two limit names, a dashed line for each
// limit and an arrow showing which way the value went and from where.
#pragma once

#include "main/display/description_texts.h"
#include "platform/painter.h"

namespace qvr::display {

struct LimitDiagramColours {
  int text = 15;
  int background = 0;
  int grid = 7;
};

// Pixel geometry (screen pixels, y downwards).
inline constexpr int kLimitLineLeft = 128;
inline constexpr int kLimitLineRight = 278;
inline constexpr int kHighLimitLineY = 119;  // 8.5 character heights
inline constexpr int kLowLimitLineY = 147;   // 10.5 character heights
inline constexpr int kArrowX = 204;
inline constexpr unsigned kLimitLineStyle = 0x3333;

// Draws the diagram in screen pixel coordinates (the arrow is the graphics screen's arrow
// glyph, colour 14); the painter's state is kept.
void draw_limit_diagram(platform::Painter& painter, const LimitArrow& arrow,
                        const LimitDiagramColours& colours);

}  // namespace qvr::display
