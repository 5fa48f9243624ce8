// The printer description: the control sequences and the picture layout of the printer the
// resident driver prints on, read from a printer description file (*.PDF).
//
// A description file is text, one setting a line:
//   KEY=VALUE            // a comment runs to the end of the line
// The keys (matched in this order against the start of the upper-cased line):
//   DESCRIPTION   text, up to 128 characters             default "Unnamed"
//   BANDHEIGHT    1: raster lines (one scan line a band, bytes horizontal); any other
//                 number: 8-row bands, one byte a column (dot matrix)       default 1
//   CMYKFILTER    switch: screen colours to cyan, magenta and yellow inks   default off
//   COLORPLANES   1: one ink for every pixel that is not black; 3 or 4: three colour passes
//                                                                           default 1
//   BITREVERSE    switch: off = top row of a band column is bit 7, on = bit 0  default off
//   INIT          bytes sent once before each picture (INIT lines add up)   up to 255
//   BANDBEGIN, BANDEND, PICTUREEND                                          up to 255 each
//   BANDYELLOW, BANDMAGENTA, BANDCYAN   ink selection in colour band mode   up to 80 each
// A switch is on unless its line holds "OFF" or the digit "0". A byte list is split at
// commas: 'text' gives the codes of the characters between the quotes, a number gives its
// low 8 bits, an item that is no number is skipped and an empty item ends the list.
// Lines that start with no key are ignored, so a damaged file gives defaults, never a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qvr::launcher {

inline constexpr std::size_t kDescriptionMaxLength = 128;
inline constexpr std::size_t kSequenceMaxBytes = 255;
inline constexpr std::size_t kInkSequenceMaxBytes = 80;
inline constexpr std::size_t kDescriptionLineMaxLength = 255;
inline constexpr std::size_t kKeyMatchLength = 39;
inline constexpr std::string_view kUnnamedPrinter = "Unnamed";

struct PrinterDescription {
  std::string description = std::string(kUnnamedPrinter);
  int band_height = 1;
  bool cmyk_filter = false;
  int colour_planes = 1;
  bool bit_reverse = false;
  std::vector<std::uint8_t> init;
  std::vector<std::uint8_t> band_begin;
  std::vector<std::uint8_t> band_end;
  std::vector<std::uint8_t> picture_end;
  std::vector<std::uint8_t> band_yellow;
  std::vector<std::uint8_t> band_magenta;
  std::vector<std::uint8_t> band_cyan;

  // Raster lines (BANDHEIGHT 1) rather than 8-row bands.
  bool raster() const { return band_height == 1; }
  // Three colour passes (COLORPLANES 3 or 4) rather than one ink.
  bool colour() const { return colour_planes == 3 || colour_planes == 4; }

  bool operator==(const PrinterDescription&) const = default;
};

// Applies one line of a description file to the settings (comment and trailing blanks are
// removed here; the line is cut to 255 characters first).
void apply_description_line(PrinterDescription& description, std::string_view line);

// Reads a whole description from its text.
PrinterDescription parse_printer_description(std::string_view text);

enum class DescriptionLoad { Loaded = 0, NotOpened = 1 };

// Resets `description` to the defaults, then reads the file into it. A file that cannot be
// opened leaves the defaults and gives NotOpened.
DescriptionLoad load_printer_description(const std::filesystem::path& path,
                                         PrinterDescription& description);

}  // namespace qvr::launcher
