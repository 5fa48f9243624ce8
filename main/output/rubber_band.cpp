/*
 * Keeps the band's fixed and moving corners and draws or erases it with the same call. corner_ is
 * set only while a rectangle is on the screen, so the other methods can tell from it whether there
 * is something to erase.
 */
#include "main/output/rubber_band.h"

#include <algorithm>

namespace qvr::output {

using platform::PixelPoint;
using platform::PixelRect;
using platform::Point;

void RubberBand::start(PixelPoint anchor) {
  cancel();
  anchor_ = clamp(anchor);
}

PixelPoint RubberBand::clamp(PixelPoint p) const {
  return PixelPoint{std::clamp(p.x, bounds_.left, bounds_.right),
                    std::clamp(p.y, bounds_.top, bounds_.bottom)};
}

void RubberBand::draw(PixelPoint corner) {
  // Puts the caller's painter settings back on return, after the changes below.
  platform::PainterStateSaver saver(painter_);
  painter_.reset_window();
  painter_.reset_viewport();
  painter_.set_draw_op(platform::RasterOp::Xor);
  painter_.box(Point{anchor_->x, anchor_->y}, Point{corner.x, corner.y}, colour_);
}

bool RubberBand::stretch_to(PixelPoint corner) {
  if (!anchor_) return false;
  const PixelPoint c = clamp(corner);
  // Drawing at the same corner again would erase the band.
  if (corner_ && *corner_ == c) return false;
  if (corner_) draw(*corner_);
  draw(c);
  corner_ = c;
  return true;
}

void RubberBand::cancel() {
  if (anchor_ && corner_) draw(*corner_);
  anchor_.reset();
  corner_.reset();
}

std::optional<PixelRect> RubberBand::finish() {
  if (!anchor_ || !corner_) {
    cancel();
    return std::nullopt;
  }
  // Copied before cancel(), which clears both corners.
  const PixelRect r{std::min(anchor_->x, corner_->x), std::min(anchor_->y, corner_->y),
                    std::max(anchor_->x, corner_->x), std::max(anchor_->y, corner_->y)};
  cancel();
  return r;
}

}  // namespace qvr::output
