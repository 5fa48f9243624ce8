#include "platform/pointer_overlay.h"

#include "platform/frame_render.h"

namespace qvr::platform {

void draw_pointer(std::span<std::uint32_t> rgb, VideoMode mode, const PointerView& pointer) {
  if (!pointer.visible || rgb.size() < kFramePixels) return;
  auto at = [&](int x, int y) -> std::uint32_t& {
    return rgb[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
  };
  if (mode == VideoMode::Text) {
    const int left = pointer.x / kCellWidth * kCellWidth;
    const int top = pointer.y / kCellHeight * kCellHeight;
    for (int y = top; y < top + kCellHeight && y < kScreenHeight; ++y) {
      for (int x = left; x < left + kCellWidth && x < kScreenWidth; ++x) {
        at(x, y) ^= 0xFFFFFF;
      }
    }
    return;
  }
  const PointerShape& shape = pointer_shape(pointer.shape);
  for (int row = 0; row < 16; ++row) {
    const int y = pointer.y - shape.hot_y + row;
    if (y < 0 || y >= kScreenHeight) continue;
    for (int col = 0; col < 16; ++col) {
      const int x = pointer.x - shape.hot_x + col;
      if (x < 0 || x >= kScreenWidth) continue;
      const unsigned bit = 0x8000u >> col;
      std::uint32_t& pixel = at(x, y);
      if ((shape.screen_mask[static_cast<std::size_t>(row)] & bit) == 0) pixel = 0;
      if ((shape.cursor_mask[static_cast<std::size_t>(row)] & bit) != 0) pixel ^= 0xFFFFFF;
    }
  }
}

}  // namespace qvr::platform
