// Drawing on the graphics screen of a DisplayAdapter: pixels, styled lines, boxes, text in
// the 80 x 25 cell grid, image capture and put, with a viewport that clips and a logical
// window that maps world coordinates onto it.
//
// Coordinates. Drawing calls take Points in the current logical coordinates:
//  - no window set: pixels, counted from the screen's top-left corner (ViewportOrigin::Screen)
//    or from the viewport's top-left corner (ViewportOrigin::Viewport);
//  - window set: world coordinates; the window's left x lies on the viewport's left pixel
//    column and its right x on the right one, its y range likewise on the top and bottom pixel
//    rows (WindowAxis::YUp puts the larger y at the top, WindowAxis::YDown the smaller).
//    Positions are rounded to the nearest pixel. So a window equal to the viewport's own
//    pixel corners makes logical coordinates equal pixel coordinates.
// Everything clips to the viewport (text: to the screen); no argument, however large, NaN or
// inverted, writes outside the framebuffer.
//
// Line styles are 16-bit patterns read from bit 15 down, one bit a pixel: a set bit draws,
// a clear bit leaves the pixel as it is. line() starts the pattern afresh; line_to(),
// polyline() and box() continue it from pixel to pixel, and a segment that starts where the
// previous one ended does not draw that shared pixel again (so exclusive-or drawing leaves no
// gaps and the pattern runs on unbroken).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/result.h"
#include "platform/display_adapter.h"
#include "platform/pixel_rect.h"

namespace qvr::platform {

inline constexpr std::uint16_t kSolidLine = 0xFFFF;

// A point in logical coordinates.
struct Point {
  double x = 0;
  double y = 0;
  constexpr Point() = default;
  template <typename X, typename Y>
  requires std::is_arithmetic_v<X> && std::is_arithmetic_v<Y>
  constexpr Point(X x_value, Y y_value)
      : x(static_cast<double>(x_value)), y(static_cast<double>(y_value)) {}
  bool operator==(const Point&) const = default;
};

enum class ViewportOrigin { Screen, Viewport };
enum class WindowAxis { YUp, YDown };
// How put() combines an image with the screen: Xor (putting twice restores the picture),
// Set (copy), Invert (copy of the inverted colours), And, Or.
enum class PutAction { Xor, Set, Invert, And, Or };

// World coordinates of the logical window: any two opposite corners.
struct Window {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  WindowAxis axis = WindowAxis::YUp;
  bool operator==(const Window&) const = default;
};

// A captured rectangle of the graphics screen.
class Image {
 public:
  Image() = default;
  Image(int width, int height) : width_(width), height_(height), colours_(area(width, height), 0) {}
  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return colours_.empty(); }
  // Colour 0..15 at (x, y) of the image; 0 outside it.
  int colour(int x, int y) const;
  void set_colour(int x, int y, int colour);
  // Bytes the adapter's own image format takes for a width x height area: a 4-byte size
  // header and each row as four plane rows of whole bytes.
  static std::size_t stored_bytes(int width, int height);
  bool operator==(const Image&) const = default;

 private:
  static std::size_t area(int width, int height) {
    return width > 0 && height > 0
               ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height)
               : 0;
  }
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> colours_;
};

// Everything PainterStateSaver puts back.
struct PainterState {
  PixelRect viewport;
  ViewportOrigin origin = ViewportOrigin::Screen;
  std::optional<Window> window;
  int colour = 15;
  int background = 0;
  RasterOp draw_op = RasterOp::Set;
  Point pen;
  int style_phase = 0;
  bool pen_drawn = false;
};

class Painter {
 public:
  // The adapter must outlive the painter. Initial state: viewport = whole screen, screen
  // coordinates, no window, colour 15 on background 0, RasterOp::Set, pen at (0, 0).
  explicit Painter(DisplayAdapter& adapter) : adapter_(adapter) {}

  DisplayAdapter& adapter() { return adapter_; }

  // ---- state ----
  // Sets the clip rectangle (corners in screen pixels, any order, cut to the screen) and
  // how pixel coordinates count when no window is set. With fill the viewport is cleared
  // to that colour; with border a frame is drawn one pixel outside it (cut to the screen).
  // Fails, changing nothing, when the rectangle lies wholly off the screen.
  Status set_viewport(PixelRect area, ViewportOrigin origin = ViewportOrigin::Screen,
                      std::optional<int> fill = {}, std::optional<int> border = {});
  // Viewport = whole screen, screen coordinates.
  void reset_viewport();
  const PixelRect& viewport() const { return state_.viewport; }

  // Maps world coordinates onto the viewport. Fails, changing nothing, when the window has
  // no width or height or a corner is not a finite number.
  Status set_window(const Window& window);
  void reset_window() { state_.window.reset(); }
  const std::optional<Window>& window() const { return state_.window; }

  // Current colour (drawing calls without a colour use it) and background (clear_viewport).
  void set_colour(int colour) { state_.colour = colour & 0x0F; }
  int colour() const { return state_.colour; }
  void set_background(int colour) { state_.background = colour & 0x0F; }
  int background() const { return state_.background; }
  // How pixels, lines and boxes combine with the screen (Xor for rubber bands).
  void set_draw_op(RasterOp op) { state_.draw_op = op; }
  RasterOp draw_op() const { return state_.draw_op; }

  const PainterState& state() const { return state_; }
  void restore(const PainterState& state) { state_ = state; }

  // Logical <-> screen pixel. to_pixel of a point far off the screen gives a position far off
  // the screen (limited to about +-2^30); to_world is the inverse mapping (exact at pixel
  // centres up to rounding).
  PixelPoint to_pixel(Point p) const;
  Point to_world(PixelPoint pixel) const;

  // ---- drawing (all clipped to the viewport) ----
  void pset(Point p, std::optional<int> colour = {});
  // Colour of the pixel at p, or -1 when p lies outside the viewport.
  int point(Point p) const;
  // Moves the pen without drawing; the next line_to() draws its first pixel.
  void move_to(Point p);
  Point pen() const { return state_.pen; }
  void line(Point from, Point to, std::optional<int> colour = {}, std::uint16_t style = kSolidLine);
  // From the pen to `to`, continuing the style pattern.
  void line_to(Point to, std::optional<int> colour = {}, std::uint16_t style = kSolidLine);
  // Connected segments through the points, one pattern along all of them.
  void polyline(std::span<const Point> points, std::optional<int> colour = {},
                std::uint16_t style = kSolidLine);
  // Outline through both corners; every pixel drawn once (so an Xor box drawn twice leaves
  // nothing), the pattern running round from the first corner.
  void box(Point corner1, Point corner2, std::optional<int> colour = {},
           std::uint16_t style = kSolidLine);
  void filled_box(Point corner1, Point corner2, std::optional<int> colour = {});

  // Fills the viewport with a colour (default: the background colour).
  void clear_viewport(std::optional<int> colour = {});
  // Fills the whole screen, whatever the viewport; state is kept.
  void clear_screen(int colour = 0);

  // ---- text: 8 x 14 cells of the 80 x 25 grid, clipped to the screen, not the viewport ----
  // Characters are code page 437 codes. Without a background only the glyph's set pixels
  // are drawn. Text always sets pixels, whatever the draw op.
  void text(int row, int column, std::string_view characters, int foreground,
            std::optional<int> background = {});
  // The same with the first cell's top-left corner at a screen pixel.
  void text_at_pixel(PixelPoint top_left, std::string_view characters, int foreground,
                     std::optional<int> background = {});
  // Draws cells of a text screen (characters in their attributes: foreground bits 0-3,
  // background bits 4-7) onto the graphics screen: rows row1..row2, columns column1..column2,
  // cut to the grid. This is how text-mode windows appear over a graphics display.
  void text_cells(const TextBuffer& cells, int row1, int column1, int row2, int column2);

  // ---- images ----
  // Captures the rectangle between two corners (logical coordinates). Fails when any part of
  // it lies off the screen.
  Result<Image> capture(Point corner1, Point corner2) const;
  // Puts an image with its top-left pixel at `top_left`; pixels outside the viewport are
  // left out.
  void put(Point top_left, const Image& image, PutAction action = PutAction::Xor);

 private:
  void plot(int x, int y, int colour, RasterOp op);
  void draw_segment(double ax, double ay, double bx, double by, int colour, std::uint16_t style,
                    bool skip_first, bool skip_last);
  void draw_glyphs(int x, int y, std::string_view characters, int foreground,
                   std::optional<int> background);
  int resolve(std::optional<int> colour) const { return colour ? (*colour & 0x0F) : state_.colour; }

  DisplayAdapter& adapter_;
  PainterState state_;
};

// Restores the painter's viewport, window, colours, draw op and pen when it goes out of scope.
class PainterStateSaver {
 public:
  explicit PainterStateSaver(Painter& painter) : painter_(painter), saved_(painter.state()) {}
  ~PainterStateSaver() { painter_.restore(saved_); }
  PainterStateSaver(const PainterStateSaver&) = delete;
  PainterStateSaver& operator=(const PainterStateSaver&) = delete;

 private:
  Painter& painter_;
  PainterState saved_;
};

}  // namespace qvr::platform
