/*
 * Paints the labels, then the dashed lines, then the arrow, all at fixed screen places except for
 * the arrow's height and direction, which come from the LimitArrow.
 */
#include "main/display/limit_diagram.h"

#include <cstdint>

#include "main/output/graphics_screen.h"

namespace qvr::display {

void draw_limit_diagram(platform::Painter& painter, const LimitArrow& arrow,
                        const LimitDiagramColours& colours) {
  // Declared first, so that the changes below are undone when the function ends.
  platform::PainterStateSaver saver(painter);
  // Without the window reset and the screen origin, the pixel constants would be read in the
  // caller's coordinates.
  painter.reset_window();
  (void)painter.set_viewport(painter.viewport(), platform::ViewportOrigin::Screen);
  painter.set_draw_op(platform::RasterOp::Set);

  painter.text(9, 37, "HIGH Limit", colours.text, colours.background);
  painter.text(11, 37, "LOW  Limit", colours.text, colours.background);
  const auto style = static_cast<std::uint16_t>(kLimitLineStyle);
  painter.line({kLimitLineLeft, kHighLimitLineY}, {kLimitLineRight, kHighLimitLineY}, colours.grid,
               style);
  painter.line({kLimitLineLeft, kLowLimitLineY}, {kLimitLineRight, kLowLimitLineY}, colours.grid,
               style);

  output::draw_arrow(painter, kArrowX, arrow.start_y,
                     arrow.up ? output::ArrowDirection::Up : output::ArrowDirection::Down);
}

}  // namespace qvr::display
