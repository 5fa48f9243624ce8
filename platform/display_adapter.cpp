/*
 * Keeps the graphics screen as four bit planes and changes it by pixel, row, column or whole
 * screen. A colour is spread over the planes, bit p of the colour going to plane p, so each writer
 * loops over the planes and changes only the masked bits of a byte. Positions are checked or cut
 * before offset turns them into an index, since offset itself checks nothing. Writers that get
 * past those checks raise generation_, even when the stored bits end up the same.
 */
#include "platform/display_adapter.h"

#include <algorithm>

namespace qvr::platform {

// The memory of the mode being left is kept, and so is the palette. Setting the mode that is
// already current clears its screen again.
void DisplayAdapter::set_mode(VideoMode mode) {
  mode_ = mode;
  if (mode == VideoMode::Text) {
    text_.clear(0x07);
    text_.set_cursor(1, 1);
    text_.show_cursor(false);
  } else {
    planes_.fill(0);
  }
  ++generation_;
}

void DisplayAdapter::set_palette_entry(int colour, std::uint32_t rgb) {
  palette_.set(colour, rgb);
  ++generation_;
}

void DisplayAdapter::reset_palette() {
  palette_.reset();
  ++generation_;
}

int DisplayAdapter::pixel(int x, int y) const {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return 0;
  const int byte = x >> 3;
  // Bit 7 is the leftmost pixel, so x = 9 gives byte 1 and shift 6.
  const int shift = 7 - (x & 7);
  int colour = 0;
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    colour |= ((planes_[offset(plane, y, byte)] >> shift) & 1) << plane;
  }
  return colour;
}

void DisplayAdapter::write_pixel(int x, int y, int colour, RasterOp op) {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
  const int byte = x >> 3;
  const auto mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    std::uint8_t& cell = planes_[offset(plane, y, byte)];
    // Each operation works on single bits: Xor and Or act only where the colour bit is set, And
    // only where it is clear, and Set in both cases.
    const bool bit = (colour >> plane) & 1;
    switch (op) {
      case RasterOp::Set:
        cell =
            bit ? static_cast<std::uint8_t>(cell | mask) : static_cast<std::uint8_t>(cell & ~mask);
        break;
      case RasterOp::Xor:
        if (bit) cell ^= mask;
        break;
      case RasterOp::And:
        if (!bit) cell = static_cast<std::uint8_t>(cell & ~mask);
        break;
      case RasterOp::Or:
        if (bit) cell |= mask;
        break;
    }
  }
  ++generation_;
}

void DisplayAdapter::write_row(int y, int x1, int x2, int colour, RasterOp op) {
  if (y < 0 || y >= kScreenHeight) return;
  // The ends are put in order before they are cut. A row wholly off one side then ends up with x1
  // > x2, for example 700..800 becomes 700..639, and nothing is written.
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  if (x1 > x2) return;
  const int first_byte = x1 >> 3;
  const int last_byte = x2 >> 3;
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    const bool bit = (colour >> plane) & 1;
    for (int byte = first_byte; byte <= last_byte; ++byte) {
      // Bytes inside the row are written whole, the end bytes only in part. Pixels 5..13 give 07h
      // for byte 0 and FCh for byte 1. When both ends fall in one byte both cuts apply: pixels
      // 2..4 give 3Fh & F8h = 38h.
      unsigned mask = 0xFF;
      if (byte == first_byte) mask &= 0xFFu >> (x1 & 7);
      if (byte == last_byte) mask &= 0xFFu << (7 - (x2 & 7));
      const auto m = static_cast<std::uint8_t>(mask);
      std::uint8_t& cell = planes_[offset(plane, y, byte)];
      switch (op) {
        case RasterOp::Set:
          cell = bit ? static_cast<std::uint8_t>(cell | m) : static_cast<std::uint8_t>(cell & ~m);
          break;
        case RasterOp::Xor:
          if (bit) cell ^= m;
          break;
        case RasterOp::And:
          if (!bit) cell = static_cast<std::uint8_t>(cell & ~m);
          break;
        case RasterOp::Or:
          if (bit) cell |= m;
          break;
      }
    }
  }
  ++generation_;
}

void DisplayAdapter::write_column(int x, int y1, int y2, int colour, RasterOp op) {
  if (x < 0 || x >= kScreenWidth) return;
  if (y1 > y2) std::swap(y1, y2);
  y1 = std::max(y1, 0);
  y2 = std::min(y2, kScreenHeight - 1);
  if (y1 > y2) return;
  const auto mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
  const int byte = x >> 3;
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    const bool bit = (colour >> plane) & 1;
    // Planes untouched by the operation: Xor and Or change nothing for a clear bit, And
    // nothing for a set one.
    if ((op == RasterOp::Xor || op == RasterOp::Or) && !bit) continue;
    if (op == RasterOp::And && bit) continue;
    // One scan line down is kPlaneBytesPerLine bytes further on in the same plane, so the offset
    // is worked out once per plane. The cut above ensures that y1 is a valid line here.
    std::uint8_t* cell = &planes_[offset(plane, y1, byte)];
    for (int y = y1; y <= y2; ++y, cell += kPlaneBytesPerLine) {
      // Because of the skips above, Xor and Or get here only with a set bit and And only with a
      // clear one. Only Set still has to look at the bit.
      switch (op) {
        case RasterOp::Set:
          *cell = bit ? static_cast<std::uint8_t>(*cell | mask)
                      : static_cast<std::uint8_t>(*cell & ~mask);
          break;
        case RasterOp::Xor:
          *cell ^= mask;
          break;
        case RasterOp::And:
          *cell = static_cast<std::uint8_t>(*cell & ~mask);
          break;
        case RasterOp::Or:
          *cell |= mask;
          break;
      }
    }
  }
  ++generation_;
}

void DisplayAdapter::clear_graphics(int colour) {
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    const std::uint8_t value = ((colour >> plane) & 1) ? 0xFF : 0x00;
    // The lines of a plane lie together, so one fill of 28000 bytes covers it. Colour 5 fills
    // planes 0 and 2 with FFh and the other two with 0.
    std::fill_n(planes_.begin() + static_cast<std::ptrdiff_t>(offset(plane, 0, 0)),
                kScreenHeight * kPlaneBytesPerLine, value);
  }
  ++generation_;
}

std::span<const std::uint8_t> DisplayAdapter::plane_line(int plane, int y) const {
  if (plane < 0 || plane >= kPlaneCount || y < 0 || y >= kScreenHeight) return {};
  return std::span<const std::uint8_t>(planes_).subspan(offset(plane, y, 0), kPlaneBytesPerLine);
}

// Writes through this span do not pass through the adapter, so generation_ stays as it is until
// the caller marks the change.
std::span<std::uint8_t> DisplayAdapter::plane_line(int plane, int y) {
  if (plane < 0 || plane >= kPlaneCount || y < 0 || y >= kScreenHeight) return {};
  return std::span<std::uint8_t>(planes_).subspan(offset(plane, y, 0), kPlaneBytesPerLine);
}

void DisplayAdapter::restore_planes(const Planes& planes) {
  planes_ = planes;
  ++generation_;
}

}  // namespace qvr::platform
