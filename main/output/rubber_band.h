// A rubber band: an exclusive-or rectangle between an anchor corner and a moving corner, in
// screen pixels. Drawing it again at the same corners erases it, so the picture under it is
// never disturbed.
#pragma once

#include <optional>

#include "platform/painter.h"

namespace qvr::output {

class RubberBand {
 public:
  // The band stays inside `bounds`: corners are clamped into it.
  RubberBand(platform::Painter& painter, platform::PixelRect bounds, int colour)
      : painter_(painter), bounds_(bounds), colour_(colour) {}

  bool active() const { return anchor_.has_value(); }
  // Starts at an anchor; nothing is drawn until the first corner.
  void start(platform::PixelPoint anchor);
  // Draws the rectangle to a new corner (clamped), erasing the previous one; does nothing when
  // the clamped corner is the one last drawn. Returns true when the picture changed.
  bool stretch_to(platform::PixelPoint corner);
  // Erases the rectangle (if one is drawn) and ends the band.
  void cancel();
  // Ends the band without drawing: the screen under it has been redrawn already.
  void abandon() {
    anchor_.reset();
    corner_.reset();
  }
  // The ordered rectangle last drawn (left <= right, top <= bottom), erased, band ended.
  // Nothing when no rectangle was drawn yet.
  std::optional<platform::PixelRect> finish();

  const std::optional<platform::PixelPoint>& anchor() const { return anchor_; }
  const std::optional<platform::PixelPoint>& corner() const { return corner_; }
  platform::PixelPoint clamp(platform::PixelPoint p) const;

 private:
  void draw(platform::PixelPoint corner);

  platform::Painter& painter_;
  platform::PixelRect bounds_;
  int colour_;
  std::optional<platform::PixelPoint> anchor_;
  std::optional<platform::PixelPoint> corner_;
};

}  // namespace qvr::output
