// For tests: reads a PCX picture of 1-bit planes back into its plane lines, independently
// of the writer, and turns it into RGB pixels for a PNG a person can look at.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/byte_order.h"

namespace qvr::launcher::testing {

struct DecodedPcx {
  int version = 0;
  int width = 0;
  int height = 0;
  int planes = 0;
  int bytes_per_line = 0;
  std::vector<std::uint8_t> palette;  // 48 bytes
  // planes_data[y][plane] : bytes_per_line bytes each.
  std::vector<std::vector<std::vector<std::uint8_t>>> lines;
  // Runs that crossed a plane line (0 for the writer's pictures).
  int runs_across_lines = 0;

  // The colour (0..15 for four planes, 0..1 for one) of a pixel.
  int pixel(int x, int y) const {
    int colour = 0;
    for (int p = 0; p < planes; ++p) {
      const std::uint8_t b = lines[static_cast<std::size_t>(y)][static_cast<std::size_t>(p)]
                                  [static_cast<std::size_t>(x / 8)];
      if (b & (0x80 >> (x % 8))) colour |= 1 << p;
    }
    return colour;
  }

  // 0x00RRGGBB pixels, row after row; one-plane pictures as black (0) and white (1).
  std::vector<std::uint32_t> rgb() const {
    std::vector<std::uint32_t> out;
    out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int c = pixel(x, y);
        if (planes == 1) {
          out.push_back(c ? 0xFFFFFFu : 0u);
          continue;
        }
        const auto i = static_cast<std::size_t>(c) * 3;
        out.push_back((std::uint32_t{palette[i]} << 16) | (std::uint32_t{palette[i + 1]} << 8) |
                      palette[i + 2]);
      }
    }
    return out;
  }
};

inline std::optional<DecodedPcx> decode_pcx(const std::vector<std::uint8_t>& file) {
  const ByteView v(file);
  if (file.size() < 128 || v.u8(0) != 10 || v.u8(2) != 1 || v.u8(3) != 1) return std::nullopt;
  DecodedPcx d;
  d.version = v.u8(1);
  d.width = v.le16(8) - v.le16(4) + 1;
  d.height = v.le16(10) - v.le16(6) + 1;
  d.planes = v.u8(65);
  d.bytes_per_line = v.le16(66);
  d.palette.assign(file.begin() + 16, file.begin() + 64);
  if (d.width <= 0 || d.height <= 0 || d.planes <= 0 || d.bytes_per_line <= 0) return std::nullopt;
  std::size_t at = 128;
  for (int y = 0; y < d.height; ++y) {
    std::vector<std::vector<std::uint8_t>> planes;
    for (int p = 0; p < d.planes; ++p) {
      std::vector<std::uint8_t> line;
      while (static_cast<int>(line.size()) < d.bytes_per_line) {
        if (at >= file.size()) return std::nullopt;
        std::uint8_t b = file[at++];
        int count = 1;
        if (b > 0xC0) {
          count = b & 0x3F;
          if (at >= file.size()) return std::nullopt;
          b = file[at++];
        }
        if (static_cast<int>(line.size()) + count > d.bytes_per_line) ++d.runs_across_lines;
        for (int i = 0; i < count && static_cast<int>(line.size()) < d.bytes_per_line; ++i)
          line.push_back(b);
      }
      planes.push_back(std::move(line));
    }
    d.lines.push_back(std::move(planes));
  }
  if (at != file.size()) return std::nullopt;  // bytes after the last line
  return d;
}

}  // namespace qvr::launcher::testing
