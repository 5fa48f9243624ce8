// The display adapter: the 80 x 25 text screen, the 640 x 350 16-colour graphics screen held
// as four bit planes, the video mode and the palette.
//
// The graphics screen is plain memory laid out as the adapter's video memory: plane 0 blue,
// 1 green, 2 red, 3 intensity; each plane 80 bytes per scan line, bit 7 of a byte the
// leftmost of its 8 pixels. Drawing goes through Painter (painter.h); the PCX writer reads
// the planes line by line; presenters turn the current mode's memory into pixels with
// render_frame (frame_render.h) and redraw only when generation() moved.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/palette.h"
#include "platform/text_buffer.h"
#include "platform/vga_font.h"

namespace qvr::platform {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
inline constexpr int kPlaneCount = 4;
inline constexpr int kPlaneBytesPerLine = kScreenWidth / 8;  // 80
inline constexpr int kCellWidth = 8;                         // text cell in pixels
inline constexpr int kCellHeight = 14;

enum class VideoMode {
  Text,      // 80 x 25 characters
  Graphics,  // 640 x 350, 16 colours, the 80 x 25 text grid laid over it in 8 x 14 cells
};

// How a written colour combines with the pixel already there.
enum class RasterOp { Set, Xor, And, Or };

class DisplayAdapter {
 public:
  // All four planes, plane after plane, each kScreenHeight lines of kPlaneBytesPerLine bytes.
  using Planes = std::array<std::uint8_t, kPlaneCount * kScreenHeight * kPlaneBytesPerLine>;

  // The font is the one text is drawn and rendered with; it must outlive the adapter.
  explicit DisplayAdapter(const VgaFont& font = VgaFont::shared()) : font_(&font) {}

  TextBuffer& text() { return text_; }
  const TextBuffer& text() const { return text_; }
  const VgaFont& font() const { return *font_; }

  // Switching the mode clears the memory of the mode entered, as a mode set of the adapter
  // does: the text screen to blanks in attribute 07h (cursor hidden), or the graphics screen
  // to colour 0.
  VideoMode mode() const { return mode_; }
  void set_mode(VideoMode mode);

  Palette& palette() { return palette_; }
  const Palette& palette() const { return palette_; }
  // Changes one palette entry (and the generation).
  void set_palette_entry(int colour, std::uint32_t rgb);
  void reset_palette();

  // The colour (0..15) of a pixel; 0 outside the screen.
  int pixel(int x, int y) const;
  // Writes one pixel; positions outside the screen are ignored. Colours use their low 4 bits.
  void write_pixel(int x, int y, int colour, RasterOp op = RasterOp::Set);
  // Writes pixels x1..x2 (inclusive, either order) of line y, cut to the screen.
  void write_row(int y, int x1, int x2, int colour, RasterOp op = RasterOp::Set);
  // Writes pixels y1..y2 (inclusive, either order) of column x, cut to the screen.
  void write_column(int x, int y1, int y2, int colour, RasterOp op = RasterOp::Set);
  // Fills the whole graphics screen with one colour.
  void clear_graphics(int colour = 0);

  // The 80 bytes of one plane's scan line (plane 0..3, y 0..349); an empty span when either
  // is out of range.
  std::span<const std::uint8_t> plane_line(int plane, int y) const;
  // Writable access for code that fills whole plane lines; call mark_changed() afterwards.
  std::span<std::uint8_t> plane_line(int plane, int y);
  // The whole graphics memory, e.g. to save the screen under a help page and put it back.
  const Planes& planes() const { return planes_; }
  void restore_planes(const Planes& planes);

  // Increases on every change of the text screen, the graphics screen, the mode or the
  // palette. Presenters redraw only when it moved.
  std::uint64_t generation() const { return generation_ + text_.generation(); }
  void mark_changed() { ++generation_; }

 private:
  static std::size_t offset(int plane, int y, int byte) {
    return (static_cast<std::size_t>(plane) * kScreenHeight + static_cast<std::size_t>(y)) *
               kPlaneBytesPerLine +
           static_cast<std::size_t>(byte);
  }

  const VgaFont* font_;
  TextBuffer text_;
  VideoMode mode_ = VideoMode::Text;
  Palette palette_;
  Planes planes_{};
  std::uint64_t generation_ = 0;
};

}  // namespace qvr::platform
