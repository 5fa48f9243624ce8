// Copying the changed part of a 640 x 350 frame into a larger (or smaller) picture with
// nearest-neighbour scaling, for presenters that draw into a window surface themselves.
//
// A present after the status-line clock ticked changes a few hundred screen pixels; finding
// that rectangle and scaling only it keeps an idle program's redraws cheap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/pixel_rect.h"
#include "platform/window_viewport.h"

namespace qvr::platform {

// The smallest rectangle holding every pixel where before and after differ (both 640 x 350);
// nothing when they are equal.
std::optional<PixelRect> changed_rect(std::span<const std::uint32_t> before,
                                      std::span<const std::uint32_t> after);

// Nearest-neighbour mapping of the screen onto a viewport of a target picture.
class ScaledBlit {
 public:
  explicit ScaledBlit(Viewport viewport);
  const Viewport& viewport() const { return viewport_; }

  // The target rectangle (in target pixels, inclusive) whose pixels take their colour from
  // inside source; nothing when no target pixel does (a picture scaled down can skip rows).
  std::optional<PixelRect> target_of(const PixelRect& source) const;

  // Writes the target pixels of source from frame (640 x 350, 0x00RRGGBB) into target, a
  // picture of 32-bit pixels pitch_pixels apart row to row, converting each colour with
  // convert (identity when it is null). Returns the target rectangle written.
  template <typename Convert>
  std::optional<PixelRect> copy(std::span<const std::uint32_t> frame, const PixelRect& source,
                                std::uint32_t* target, int pitch_pixels, Convert convert) const {
    const auto area = target_of(source);
    if (!area) return area;
    for (int ty = area->top; ty <= area->bottom; ++ty) {
      std::uint32_t* to =
          target + static_cast<std::ptrdiff_t>(viewport_.y + ty) * pitch_pixels + viewport_.x;
      if (ty > area->top && row_source_[ty] == row_source_[ty - 1]) {
        // The same screen row again (enlarged picture): copy the row just written.
        std::copy(to - pitch_pixels + area->left, to - pitch_pixels + area->right + 1,
                  to + area->left);
        continue;
      }
      const std::uint32_t* from = frame.data() + static_cast<std::size_t>(row_source_[ty]) * 640;
      for (int tx = area->left; tx <= area->right; ++tx) to[tx] = convert(from[column_source_[tx]]);
    }
    return PixelRect{area->left + viewport_.x, area->top + viewport_.y, area->right + viewport_.x,
                     area->bottom + viewport_.y};
  }

 private:
  Viewport viewport_;
  std::vector<int> column_source_;  // screen column of each viewport column
  std::vector<int> row_source_;     // screen row of each viewport row
};

}  // namespace qvr::platform
