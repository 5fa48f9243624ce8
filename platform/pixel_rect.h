// Points and rectangles of screen pixels, shared by the painter, the presenters and the
// screens: one type each for the whole program.
#pragma once

#include "platform/display_adapter.h"

namespace qvr::platform {

// A point in screen pixels.
struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};

// A rectangle of screen pixels, corners inclusive; by default the whole screen.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = kScreenWidth - 1;
  int bottom = kScreenHeight - 1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  bool operator==(const PixelRect&) const = default;
};

}  // namespace qvr::platform
