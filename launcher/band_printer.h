// The link between the background printer and the part that turns a PCX picture into
// printer bytes (bands or raster lines, as the printer description says).
//
// The background printer decodes the picture's runs and hands them over one at a time; the
// band printer answers with bytes through PrinterOutput, which queues what the printer does
// not take at once.
#pragma once

#include <array>
#include <cstdint>

#include "launcher/printer_description.h"

namespace qvr::launcher {

inline constexpr int kBandColumns = 640;
inline constexpr int kBandRows = 8;
inline constexpr int kRasterLineBytes = 80;

// One buffer of 640 bytes a screen plane (0 blue, 1 green, 2 red, 3 intensity).
using BandPlanes = std::array<std::array<std::uint8_t, kBandColumns>, 4>;

// Turns the first `count` bytes of the four planes into ink planes, pixel by pixel: index =
// blue + 2 x green + 4 x red (dark grey, index 0 with intensity, counts as 3); the inks of
// the index (0, 3, 5, 1, 6, 2, 4, 7) go to plane 0 (cyan), 1 (magenta) and 2 (yellow). So
// black prints no ink and white all three. Plane 3 is left as it is.
void convert_to_inks(BandPlanes& planes, int count);

class PrinterOutput {
 public:
  virtual ~PrinterOutput() = default;
  // Sends a byte to the printer, or keeps it for a later poll when the printer is busy.
  virtual void send(std::uint8_t byte) = 0;
};

class BandPrinter {
 public:
  virtual ~BandPrinter() = default;
  // A new picture begins: reset the bands and send the printer's initialisation bytes.
  virtual void start_picture(PrinterOutput& out) = 0;
  // One decoded run of the picture: `count` copies of `byte` (count 1 to 63).
  virtual void add_run(std::uint8_t byte, int count, PrinterOutput& out) = 0;
  // The picture is complete: print a partly filled band, then the end-of-picture bytes.
  virtual void finish_picture(PrinterOutput& out) = 0;
  // The rest of the picture will not come: what has not been printed yet is dropped and the
  // end-of-picture bytes are sent, so that the printer leaves its graphics mode. Called only
  // between runs, when every band begun has been sent whole.
  virtual void abandon_picture(PrinterOutput& out) = 0;
};

// The band builder for a printer description: raster lines (BANDHEIGHT 1) or 8-row bands,
// one ink or three colour passes, with the description's control sequences around them.
//
// Raster mode stores the bytes as they come, 80 a plane line and 4 plane lines a scan line,
// and prints each complete scan line: one ink as the OR of the four planes, colour as planes
// 0, 1 and 2 each after BANDBEGIN, then one BANDEND. Band mode spreads each byte over 8
// columns (most significant bit first); a set bit ORs the scan line's row mask into the
// column byte (80h down to 01h, or 01h up to 80h with BITREVERSE). After 8 scan lines the
// band is printed: one ink as plane 0 between BANDBEGIN and BANDEND, colour as the cyan,
// magenta and yellow passes (each its ink selection, BANDBEGIN and 640 bytes) and one BANDEND.
// With CMYKFILTER the screen colours are first turned into inks (see convert_to_inks).
//
// The description in force when a picture starts is used for the whole picture, so that a
// description loaded while a job prints cannot mix two layouts in one picture. One-ink
// printing takes every plane into the printed bytes for any COLORPLANES value but 3 and 4.
class DescribedBandPrinter final : public BandPrinter {
 public:
  // The description must outlive the printer; it is read at the start of every picture.
  explicit DescribedBandPrinter(const PrinterDescription& description);

  void start_picture(PrinterOutput& out) override;
  void add_run(std::uint8_t byte, int count, PrinterOutput& out) override;
  void finish_picture(PrinterOutput& out) override;
  void abandon_picture(PrinterOutput& out) override;

 private:
  void add_byte(std::uint8_t byte, PrinterOutput& out);
  void print_line(PrinterOutput& out);
  void print_band(PrinterOutput& out);
  void reset();

  const PrinterDescription& description_;
  PrinterDescription job_;
  BandPlanes planes_{};
  int column_ = 0;  // raster: byte of the plane line; bands: pixel column
  int plane_ = 0;
  int row_ = 0;  // scan line within the band
  bool holds_data_ = false;
};

}  // namespace qvr::launcher
