// Screen pictures as PCX files: the 16-colour graphics screen, plane by plane, run-length
// encoded, with the header the printer and outside converters expect.
//
// Header (little-endian, 128 bytes): 10, version (5 for four planes, 3 for one), 1 (run-
// length encoded), 1 bit a pixel a plane, x 0..639, y 0..y max, 640 x 350 (or 480) dots, the
// standard 16-colour palette, planes (4 or 1), 80 bytes a plane line, palette info 1.
// The 640 x 350 screen gives 337 scan lines (y max 336): the 24 text rows above the status
// row and the status row's first pixel line. Other screens are taken as 480 lines.
//
// Runs: a count byte C0h + length (2 to 63) and the byte; a single byte below C0h alone, a
// single byte of C0h or more as C1h and the byte. Runs never cross a scan line, nor in
// four-plane pictures a plane line, and there the 80th byte of a plane line stands alone.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/display_adapter.h"

namespace qvr::launcher {

enum class PcxMode {
  Print,            // four planes as on screen, for the printer
  FourPlanes,       // the same, saved for the user
  WhiteBackground,  // four planes with black (0) and white (15) swapped
  OnePlane,         // one plane: any colour but 0 is a set bit
  BlackAndWhite,    // one plane inverted: drawn pixels black (0) on white (1)
};

inline constexpr std::size_t kPcxHeaderBytes = 128;
inline constexpr int kPcxBytesPerLine = 80;
inline constexpr std::uint8_t kPcxMaxRun = 63;
inline constexpr std::size_t kPcxWriteBlockBytes = 1000;

// The 16 standard colours as red, green, blue bytes (header offset 16).
extern const std::array<std::uint8_t, 48> kPcxPalette;

struct PcxGeometry {
  int y_max = 336;
  int vertical_resolution = 350;
  int planes = 4;
  int version = 5;
};

// What a picture of this mode taken from a screen in this video mode looks like.
PcxGeometry pcx_geometry(platform::VideoMode video_mode, PcxMode mode);

// The 128 header bytes.
std::array<std::uint8_t, kPcxHeaderBytes> pcx_header(const PcxGeometry& geometry);

// Appends the runs of one plane line (or one-plane scan line) of 80 bytes. With
// `last_byte_alone` the 80th byte forms a run of its own.
void encode_pcx_line(std::span<const std::uint8_t> line, bool last_byte_alone,
                     std::vector<std::uint8_t>& out);

// The four plane lines of scan line y as the picture of this mode holds them (one-plane
// modes: the line in plane 0, the others zero).
using PictureLine = std::array<std::array<std::uint8_t, kPcxBytesPerLine>, platform::kPlaneCount>;
PictureLine picture_line(const platform::DisplayAdapter& screen, PcxMode mode, int y);

// The picture of this mode as colours (0x00RRGGBB, 640 a line, one line a scan line of the
// picture): four-plane pictures in the palette of the header, one-plane pictures black and
// white.
std::vector<std::uint32_t> picture_pixels(const platform::DisplayAdapter& screen, PcxMode mode);

// The whole file (header and data) of the screen in this mode.
std::vector<std::uint8_t> encode_screen_pcx(const platform::DisplayAdapter& screen, PcxMode mode);

// Writes the picture of the screen to a file (created or replaced), in blocks of about
// 1000 bytes. False when it cannot be created or written; a file left half written is removed.
// The screen is only read.
bool save_screen_pcx(const std::filesystem::path& path, const platform::DisplayAdapter& screen,
                     PcxMode mode);

}  // namespace qvr::launcher
