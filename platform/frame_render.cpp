#include "platform/frame_render.h"

#include <array>

#include "platform/cp437.h"

namespace qvr::platform {
namespace {

// spread[b]: the 8 bits of b, leftmost first, each moved to the low bit of its own nibble
// (nibble 7 = leftmost pixel), so that four planes combine into eight 4-bit colour numbers
// with three shifts and ORs.
constexpr std::array<std::uint32_t, 256> make_spread() {
  std::array<std::uint32_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    std::uint32_t v = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (b & (0x80u >> bit)) v |= 1u << (4 * (7 - bit));
    }
    table[b] = v;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kSpread = make_spread();

// The cursor is an underline on the last two pixel rows of its cell.
constexpr int kCursorFirstRow = kCellHeight - 2;

void render_graphics(const DisplayAdapter& adapter, std::uint32_t* out) {
  const auto& colours = adapter.palette().entries();
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* p0 = adapter.plane_line(0, y).data();
    const std::uint8_t* p1 = adapter.plane_line(1, y).data();
    const std::uint8_t* p2 = adapter.plane_line(2, y).data();
    const std::uint8_t* p3 = adapter.plane_line(3, y).data();
    std::uint32_t* row = out + static_cast<std::size_t>(y) * kScreenWidth;
    for (int b = 0; b < kPlaneBytesPerLine; ++b) {
      const std::uint32_t nibbles =
          kSpread[p0[b]] | (kSpread[p1[b]] << 1) | (kSpread[p2[b]] << 2) | (kSpread[p3[b]] << 3);
      std::uint32_t* px = row + b * 8;
      for (int i = 0; i < 8; ++i) px[i] = colours[(nibbles >> (4 * (7 - i))) & 0x0F];
    }
  }
}

void render_text(const DisplayAdapter& adapter, std::uint32_t* out) {
  const TextBuffer& text = adapter.text();
  const VgaFont& font = adapter.font();
  const Palette& palette = adapter.palette();
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kTextColumns; ++column) {
      const TextCell cell = text.cell(row, column);
      const std::uint32_t fg = palette.rgb(cell.attribute & 0x0F);
      const std::uint32_t bg = palette.rgb((cell.attribute >> 4) & 0x0F);
      const Glyph& glyph = font.glyph(cell.character);
      const bool cursor_here =
          text.cursor_visible() && text.cursor_row() == row && text.cursor_column() == column;
      std::uint32_t* cell_origin =
          out + static_cast<std::size_t>((row - 1) * kCellHeight) * kScreenWidth +
          static_cast<std::size_t>((column - 1) * kCellWidth);
      for (int r = 0; r < kCellHeight; ++r) {
        unsigned bits = glyph[static_cast<std::size_t>(r)];
        if (cursor_here && r >= kCursorFirstRow) bits = 0xFF;
        std::uint32_t* px = cell_origin + static_cast<std::size_t>(r) * kScreenWidth;
        // Branch-free: each pixel picks fg or bg by its glyph bit.
        const std::uint32_t diff = fg ^ bg;
        for (int c = 0; c < kCellWidth; ++c) {
          const std::uint32_t set = (bits >> (7 - c)) & 1u;
          px[c] = bg ^ (diff & (0u - set));
        }
      }
    }
  }
}

}  // namespace

Status render_frame(const DisplayAdapter& adapter, std::span<std::uint32_t> rgb) {
  if (rgb.size() < kFramePixels) return make_error("frame buffer smaller than 640 x 350 pixels");
  if (adapter.mode() == VideoMode::Graphics) {
    render_graphics(adapter, rgb.data());
  } else {
    render_text(adapter, rgb.data());
  }
  return Status::success();
}

std::vector<std::uint32_t> render_frame(const DisplayAdapter& adapter) {
  std::vector<std::uint32_t> rgb(kFramePixels);
  (void)render_frame(adapter, std::span<std::uint32_t>(rgb));  // the size is right by construction
  return rgb;
}

std::string dump_text(const DisplayAdapter& adapter) {
  return cp437_to_utf8(adapter.text().dump());
}

}  // namespace qvr::platform
