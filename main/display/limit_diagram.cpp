#include "main/display/limit_diagram.h"

#include <cstdint>

namespace qvr::display {

void draw_limit_diagram(platform::Painter& painter, const LimitArrow& arrow,
                        const LimitDiagramColours& colours) {
  platform::PainterStateSaver saver(painter);
  painter.reset_window();
  painter.set_draw_op(platform::RasterOp::Set);

  painter.text(9, 37, "HIGH Limit", colours.text, colours.background);
  painter.text(11, 37, "LOW  Limit", colours.text, colours.background);
  const auto style = static_cast<std::uint16_t>(kLimitLineStyle);
  painter.line({kLimitLineLeft, kHighLimitLineY}, {kLimitLineRight, kHighLimitLineY}, colours.grid, style);
  painter.line({kLimitLineLeft, kLowLimitLineY}, {kLimitLineRight, kLowLimitLineY}, colours.grid, style);

  // Stem from the start height, then the two barbs back from the tip.
  const int direction = arrow.up ? -1 : 1;
  const int tip_y = arrow.start_y + direction * kArrowStemLength;
  const int barb_y = tip_y - direction * kArrowBarb;
  painter.move_to({kArrowX, arrow.start_y});
  painter.line_to({kArrowX, tip_y}, colours.arrow);
  painter.line_to({kArrowX + kArrowBarb, barb_y}, colours.arrow);
  painter.move_to({kArrowX, tip_y});
  painter.line_to({kArrowX - kArrowBarb, barb_y}, colours.arrow);
}

}  // namespace qvr::display
