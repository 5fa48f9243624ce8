/*
 * Turns decoded picture bytes into printer bytes, using the copy of the description that
 * start_picture() takes, so that call must come first. add_run() passes single bytes to
 * add_byte(), which moves column_, then plane_ and, in band mode, row_ forward, and prints when
 * planes_ is full. Printing sends the buffer between its control bytes and clears it for the next
 * line or band. finish_picture() or abandon_picture() then closes the picture and resets the
 * position.
 */
#include "launcher/band_printer.h"

#include <span>

namespace qvr::launcher {
namespace {

// The inks of each screen colour index (bit 0 cyan, bit 1 magenta, bit 2 yellow).
constexpr std::array<std::uint8_t, 8> kInks{0, 3, 5, 1, 6, 2, 4, 7};

void send_bytes(std::span<const std::uint8_t> bytes, PrinterOutput& out) {
  for (std::uint8_t b : bytes) out.send(b);
}

void send_plane(const std::array<std::uint8_t, kBandColumns>& plane, int count,
                PrinterOutput& out) {
  send_bytes(std::span<const std::uint8_t>(plane.data(), static_cast<std::size_t>(count)), out);
}

}  // namespace

void convert_to_inks(BandPlanes& planes, int count) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(count) && i < kBandColumns; ++i) {
    std::uint8_t cyan = 0;
    std::uint8_t magenta = 0;
    std::uint8_t yellow = 0;
    for (int bit = 0; bit < 8; ++bit) {
      const auto mask = static_cast<std::uint8_t>(1u << bit);
      // A pixel set in planes 0 and 1 has index 1 + 2 = 3, whose entry 1 in kInks means cyan
      // alone.
      int index = ((planes[0][i] & mask) ? 1 : 0) + ((planes[1][i] & mask) ? 2 : 0) +
                  ((planes[2][i] & mask) ? 4 : 0);
      if (index == 0 && (planes[3][i] & mask)) index = 3;
      const std::uint8_t inks = kInks[static_cast<std::size_t>(index)];
      if (inks & 1) cyan |= mask;
      if (inks & 2) magenta |= mask;
      if (inks & 4) yellow |= mask;
    }
    // The planes are both source and result, so they are overwritten only after all eight pixels
    // of the byte have been read.
    planes[0][i] = cyan;
    planes[1][i] = magenta;
    planes[2][i] = yellow;
  }
}

DescribedBandPrinter::DescribedBandPrinter(const PrinterDescription& description)
    : description_(description) {}

void DescribedBandPrinter::reset() {
  for (auto& plane : planes_) plane.fill(0);
  column_ = 0;
  plane_ = 0;
  row_ = 0;
  holds_data_ = false;
}

void DescribedBandPrinter::start_picture(PrinterOutput& out) {
  job_ = description_;
  reset();
  send_bytes(job_.init, out);
}

void DescribedBandPrinter::add_run(std::uint8_t byte, int count, PrinterOutput& out) {
  // Going byte by byte lets a run cross a line end: in raster mode, 63 copies from column 60 put
  // 20 in this plane line and 43 in the next.
  for (int i = 0; i < count; ++i) add_byte(byte, out);
}

void DescribedBandPrinter::add_byte(std::uint8_t byte, PrinterOutput& out) {
  // Set before the byte is stored, because printing a line or band that this byte completes clears
  // the flag again.
  holds_data_ = true;
  if (job_.raster()) {
    planes_[static_cast<std::size_t>(plane_)][static_cast<std::size_t>(column_)] = byte;
    if (++column_ < kRasterLineBytes) return;
    column_ = 0;
    if (++plane_ < 4) return;
    plane_ = 0;
    print_line(out);
    return;
  }

  const std::size_t target = job_.colour() ? static_cast<std::size_t>(plane_) : 0;
  const auto row_mask = static_cast<std::uint8_t>(job_.bit_reverse ? 0x01u << row_ : 0x80u >> row_);
  for (int bit = 0; bit < 8; ++bit) {
    // Byte 41h at column 16 marks columns 17 and 23. column_ moves in eights up to 632, so the
    // last index is 639. With one ink all four planes are ORed into plane 0.
    if (byte & (0x80u >> bit)) planes_[target][static_cast<std::size_t>(column_ + bit)] |= row_mask;
  }
  column_ += 8;
  if (column_ < kBandColumns) return;
  column_ = 0;
  if (++plane_ < 4) return;
  plane_ = 0;
  if (++row_ < kBandRows) return;
  row_ = 0;
  print_band(out);
}

void DescribedBandPrinter::print_line(PrinterOutput& out) {
  if (job_.colour()) {
    if (job_.cmyk_filter) convert_to_inks(planes_, kRasterLineBytes);
    for (std::size_t p = 0; p < 3; ++p) {
      send_bytes(job_.band_begin, out);
      send_plane(planes_[p], kRasterLineBytes, out);
    }
  } else {
    send_bytes(job_.band_begin, out);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kRasterLineBytes); ++i) {
      out.send(
          static_cast<std::uint8_t>(planes_[0][i] | planes_[1][i] | planes_[2][i] | planes_[3][i]));
    }
  }
  send_bytes(job_.band_end, out);
  // Raster bytes overwrite old ones, but a picture ending in mid-line would otherwise print the
  // rest of the previous line.
  for (auto& plane : planes_) plane.fill(0);
  holds_data_ = false;
}

void DescribedBandPrinter::print_band(PrinterOutput& out) {
  if (job_.colour()) {
    if (job_.cmyk_filter) convert_to_inks(planes_, kBandColumns);
    const std::vector<std::uint8_t>* inks[3] = {&job_.band_cyan, &job_.band_magenta,
                                                &job_.band_yellow};
    for (std::size_t p = 0; p < 3; ++p) {
      send_bytes(*inks[p], out);
      send_bytes(job_.band_begin, out);
      send_plane(planes_[p], kBandColumns, out);
    }
  } else {
    send_bytes(job_.band_begin, out);
    send_plane(planes_[0], kBandColumns, out);
  }
  send_bytes(job_.band_end, out);
  // Dots are ORed in, so anything left here would show through in the next band.
  for (auto& plane : planes_) plane.fill(0);
  holds_data_ = false;
}

void DescribedBandPrinter::finish_picture(PrinterOutput& out) {
  // False when the last byte completed a line or band, so no blank one follows; otherwise the
  // unfilled part prints as zeros.
  if (holds_data_) {
    if (job_.raster()) {
      print_line(out);
    } else {
      print_band(out);
    }
  }
  send_bytes(job_.picture_end, out);
  reset();
}

void DescribedBandPrinter::abandon_picture(PrinterOutput& out) {
  send_bytes(job_.picture_end, out);
  reset();
}

}  // namespace qvr::launcher
