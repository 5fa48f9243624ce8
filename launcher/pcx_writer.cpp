/*
 * Turns the adapter's four bit planes into a PCX file or into RGB pixels. Both ways start from
 * pcx_geometry, which fixes the number of lines and planes, and fetch each scan line through
 * picture_line, where the mode's colour changes are made; a file and its pixel picture therefore
 * agree. encode_screen_pcx puts the header first and then the runs, line by line, and
 * save_screen_pcx builds that whole result in memory before writing it in blocks.
 */
#include "launcher/pcx_writer.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/byte_order.h"
#include "platform/native_file.h"

namespace qvr::launcher {
namespace {

using platform::kPlaneCount;

constexpr std::uint8_t kManufacturer = 10;
constexpr std::uint8_t kRunLengthEncoding = 1;
constexpr std::uint8_t kBitsPerPixel = 1;
// The two top bits mark a count byte and the six below hold the length. A data byte of C0h or more
// would be taken for a count, so it needs a count byte even when single.
constexpr std::uint8_t kRunMark = 0xC0;
constexpr int kOtherScreenLines = 480;

// Decides the plane count, the version and whether picture_line merges the planes. A mode not
// named here is handled as a one-plane picture.
bool four_planes(PcxMode mode) {
  return mode == PcxMode::Print || mode == PcxMode::FourPlanes || mode == PcxMode::WhiteBackground;
}

// The bytes C0h C0h 12h become C2h C0h 12h: a run of two, then a single byte below the mark. Each
// call starts afresh, so runs end where the given span ends.
void encode_runs(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t value = bytes[i];
    // The run stops at 63, because a length of 64 (40h) would disappear in the mark's own bits and
    // leave C0h, a count of 0.
    std::size_t j = i + 1;
    while (j < bytes.size() && bytes[j] == value && j - i < kPcxMaxRun) ++j;
    const std::size_t length = j - i;
    if (length > 1 || value >= kRunMark)
      out.push_back(static_cast<std::uint8_t>(kRunMark | length));
    out.push_back(value);
    i = j;
  }
}

// Plane p of scan line y; lines below the adapter's memory read as colour 0.
std::array<std::uint8_t, kPcxBytesPerLine> plane_bytes(const platform::DisplayAdapter& screen,
                                                       int plane, int y) {
  std::array<std::uint8_t, kPcxBytesPerLine> bytes{};
  const std::span<const std::uint8_t> line = screen.plane_line(plane, y);
  for (std::size_t i = 0; i < line.size() && i < bytes.size(); ++i) bytes[i] = line[i];
  return bytes;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// Three bytes a colour, so colour c starts at 3 * c; brown, colour 6, is AA 55 00 at offset 18.
// The order must match the colour numbers formed by the plane bits.
const std::array<std::uint8_t, 48> kPcxPalette{
    0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0x00, 0x00, 0xAA,
    0x00, 0xAA, 0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF,
    0x55, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF,
};

PcxGeometry pcx_geometry(platform::VideoMode video_mode, PcxMode mode) {
  PcxGeometry g;
  if (video_mode == platform::VideoMode::Graphics) {
    g.y_max = 336;
    g.vertical_resolution = platform::kScreenHeight;
  } else {
    // y_max is the number of the last line, counted from 0, while the resolution is a count.
    g.y_max = kOtherScreenLines - 1;
    g.vertical_resolution = kOtherScreenLines;
  }
  g.planes = four_planes(mode) ? 4 : 1;
  g.version = four_planes(mode) ? 5 : 3;
  return g;
}

std::array<std::uint8_t, kPcxHeaderBytes> pcx_header(const PcxGeometry& g) {
  std::array<std::uint8_t, kPcxHeaderBytes> h{};
  h[0] = kManufacturer;
  h[1] = static_cast<std::uint8_t>(g.version);
  h[2] = kRunLengthEncoding;
  h[3] = kBitsPerPixel;
  put_le16(h, 4, 0);
  put_le16(h, 6, 0);
  put_le16(h, 8, platform::kScreenWidth - 1);
  put_le16(h, 10, static_cast<std::uint16_t>(g.y_max));
  put_le16(h, 12, platform::kScreenWidth);
  put_le16(h, 14, static_cast<std::uint16_t>(g.vertical_resolution));
  // Fills offsets 16 to 63.
  for (std::size_t i = 0; i < kPcxPalette.size(); ++i) h[16 + i] = kPcxPalette[i];
  h[64] = 0;
  h[65] = static_cast<std::uint8_t>(g.planes);
  put_le16(h, 66, kPcxBytesPerLine);
  put_le16(h, 68, 1);
  return h;
}

void encode_pcx_line(std::span<const std::uint8_t> line, bool last_byte_alone,
                     std::vector<std::uint8_t>& out) {
  // Also keeps size() - 1 below from wrapping round to a huge length.
  if (line.empty()) return;
  if (!last_byte_alone) {
    encode_runs(line, out);
    return;
  }
  // Encoding the first 79 bytes separately keeps the last one out of their run: 80 zero bytes give
  // FFh 00h (63), D0h 00h (16) and a lone 00h.
  encode_runs(line.first(line.size() - 1), out);
  encode_runs(line.last(1), out);
}

PictureLine picture_line(const platform::DisplayAdapter& screen, PcxMode mode, int y) {
  PictureLine planes;
  for (int p = 0; p < kPlaneCount; ++p)
    planes[static_cast<std::size_t>(p)] = plane_bytes(screen, p, y);

  if (four_planes(mode)) {
    if (mode == PcxMode::WhiteBackground) {
      // Black (all four bits clear) and white (all four set) trade places, so that the
      // background turns white and white writing black; every other colour stays.
      for (std::size_t x = 0; x < kPcxBytesPerLine; ++x) {
        const auto black =
            static_cast<std::uint8_t>(~(planes[0][x] | planes[1][x] | planes[2][x] | planes[3][x]));
        const auto white =
            static_cast<std::uint8_t>(planes[0][x] & planes[1][x] & planes[2][x] & planes[3][x]);
        // Both masks are complete before any plane changes. A pixel of colour 0 has its black bit
        // set and gets all four bits, 15; colour 15 has its white bit set and loses all four; for
        // colour 6 both masks are clear and nothing happens.
        for (auto& plane : planes)
          plane[x] = static_cast<std::uint8_t>((plane[x] | black) & ~white);
      }
    }
    return planes;
  }
  for (std::size_t x = 0; x < kPcxBytesPerLine; ++x) {
    auto drawn =
        static_cast<std::uint8_t>(planes[0][x] | planes[1][x] | planes[2][x] | planes[3][x]);
    // Lines filled with zeros by plane_bytes turn white here as well.
    if (mode == PcxMode::BlackAndWhite) drawn = static_cast<std::uint8_t>(~drawn);
    planes[0][x] = drawn;
  }
  for (std::size_t p = 1; p < planes.size(); ++p) planes[p].fill(0);
  return planes;
}

std::vector<std::uint8_t> encode_screen_pcx(const platform::DisplayAdapter& screen, PcxMode mode) {
  const PcxGeometry g = pcx_geometry(screen.mode(), mode);
  const auto header = pcx_header(g);
  std::vector<std::uint8_t> out(header.begin(), header.end());
  // Only an estimate; the vector grows when the runs need more.
  out.reserve(out.size() + static_cast<std::size_t>(g.y_max + 1) * 4 * kPcxBytesPerLine / 4);

  for (int y = 0; y <= g.y_max; ++y) {
    const PictureLine planes = picture_line(screen, mode, y);
    if (g.planes == 4) {
      // The planes of a scan line follow each other, plane 0 first, before the next scan line
      // begins.
      for (const auto& plane : planes) encode_pcx_line(plane, true, out);
    } else {
      encode_pcx_line(planes[0], false, out);
    }
  }
  return out;
}

std::vector<std::uint32_t> picture_pixels(const platform::DisplayAdapter& screen, PcxMode mode) {
  const PcxGeometry g = pcx_geometry(screen.mode(), mode);
  const auto colour = [](int index) {
    const auto at = static_cast<std::size_t>(index) * 3;
    return static_cast<std::uint32_t>(kPcxPalette[at]) << 16 |
           static_cast<std::uint32_t>(kPcxPalette[at + 1]) << 8 | kPcxPalette[at + 2];
  };
  constexpr int kWhite = 15;
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(g.y_max + 1) * platform::kScreenWidth);
  for (int y = 0; y <= g.y_max; ++y) {
    const PictureLine planes = picture_line(screen, mode, y);
    for (int x = 0; x < platform::kScreenWidth; ++x) {
      const auto byte = static_cast<std::size_t>(x / 8);
      // The leftmost pixel is the top bit of its byte: x = 10 lies in byte 1, bit 5.
      const int bit = 7 - x % 8;
      int index = 0;
      // Plane p supplies bit p of the colour, so a pixel set in planes 1 and 2 alone has colour 6.
      for (int p = 0; p < g.planes; ++p)
        index |= ((planes[static_cast<std::size_t>(p)][byte] >> bit) & 1) << p;
      // A one-plane picture is a bitmap: a set bit is white.
      pixels.push_back(colour(g.planes == 1 ? index * kWhite : index));
    }
  }
  return pixels;
}

bool save_screen_pcx(const std::filesystem::path& path, const platform::DisplayAdapter& screen,
                     PcxMode mode) {
  if (path.empty()) return false;
  std::error_code ec;
  // An error, such as a path that does not exist yet, reads as false here and leaves the decision
  // to the open.
  if (std::filesystem::is_directory(path, ec)) return false;
  std::unique_ptr<std::FILE, FileCloser> file(platform::open_stream(path, "wb"));
  if (!file) return false;

  const std::vector<std::uint8_t> bytes = encode_screen_pcx(screen, mode);
  bool written = true;
  for (std::size_t at = 0; written && at < bytes.size(); at += kPcxWriteBlockBytes) {
    // The last block may be shorter: 1476 bytes go out as 1000 and 476.
    const std::size_t count = std::min(kPcxWriteBlockBytes, bytes.size() - at);
    written = std::fwrite(bytes.data() + at, 1, count, file.get()) == count;
  }
  // The close comes first in the condition so that it happens even after a failed write, and its
  // result counts because buffered bytes may fail only then. release() keeps the deleter from
  // closing the file a second time.
  written = std::fclose(file.release()) == 0 && written;
  if (!written) std::filesystem::remove(path, ec);
  return written;
}

}  // namespace qvr::launcher
