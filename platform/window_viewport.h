// Where the 640 x 350 screen sits in a window of any size, and the way back from a window
// position to a screen pixel. The aspect ratio is kept; the rest of the window is black.
#pragma once

namespace qvr::platform {

enum class ScaleMode {
  Integer,  // the largest whole multiple that fits, sharp pixels (fractional when smaller)
  Linear,   // as large as fits, smoothly interpolated
};

struct Viewport {
  int x = 0;
  int y = 0;
  int width = 640;
  int height = 350;
  bool operator==(const Viewport&) const = default;
};

// The screen's rectangle inside an output of output_width x output_height pixels, centred.
Viewport fit_viewport(int output_width, int output_height, ScaleMode mode);

struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// A window position (in window coordinates, which differ from output pixels on high-density
// displays) as the screen pixel under it; positions on the black borders go to the nearest
// edge pixel.
ScreenPoint window_to_screen(int window_x, int window_y, int window_width, int window_height,
                             int output_width, int output_height, const Viewport& viewport);

}  // namespace qvr::platform
