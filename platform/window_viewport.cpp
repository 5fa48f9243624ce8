/*
 * Scales the 640 x 350 screen into an output of any size and maps window positions back onto it.
 * fit_viewport() chooses the size and the centred corner, and window_to_screen() undoes that
 * scaling with the rectangle it is handed. Neither keeps any state, so the caller must pass the
 * viewport that belongs to the current output size.
 */
#include "platform/window_viewport.h"

#include <algorithm>
#include <cmath>

namespace qvr::platform {

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 350;
}  // namespace

Viewport fit_viewport(int output_width, int output_height, ScaleMode mode) {
  output_width = std::max(output_width, 1);
  output_height = std::max(output_height, 1);
  // Integer division: 1900 x 1080 gives min(2, 3) = 2. An output narrower than 640 or lower than
  // 350 gives 0, and Integer mode then scales by a fraction.
  const int whole = std::min(output_width / kWidth, output_height / kHeight);
  int width = 0;
  int height = 0;
  if (mode == ScaleMode::Integer && whole >= 1) {
    width = kWidth * whole;
    height = kHeight * whole;
  } else {
    // Width-limited or height-limited, whichever keeps the picture inside.
    if (static_cast<long>(output_width) * kHeight <= static_cast<long>(output_height) * kWidth) {
      width = output_width;
      height = std::max(1, static_cast<int>(std::lround(output_width * double{kHeight} / kWidth)));
    } else {
      height = output_height;
      width = std::max(1, static_cast<int>(std::lround(output_height * double{kWidth} / kHeight)));
    }
  }
  return Viewport{(output_width - width) / 2, (output_height - height) / 2, width, height};
}

ScreenPoint window_to_screen(int window_x, int window_y, int window_width, int window_height,
                             int output_width, int output_height, const Viewport& viewport) {
  const double scale_x = window_width > 0 ? double(output_width) / window_width : 1.0;
  const double scale_y = window_height > 0 ? double(output_height) / window_height : 1.0;
  // The half aims at the middle of the window pixel: x 312 with a doubled picture at 310 gives 2.5
  // / 2 = 1.25, so screen column 1.
  const double out_x = (window_x + 0.5) * scale_x - viewport.x;
  const double out_y = (window_y + 0.5) * scale_y - viewport.y;
  const int x = static_cast<int>(std::floor(out_x * kWidth / std::max(viewport.width, 1)));
  const int y = static_cast<int>(std::floor(out_y * kHeight / std::max(viewport.height, 1)));
  return ScreenPoint{std::clamp(x, 0, kWidth - 1), std::clamp(y, 0, kHeight - 1)};
}

}  // namespace qvr::platform
