#include "launcher/band_printer.h"

#include <gtest/gtest.h>

#include <vector>

namespace qvr::launcher {
namespace {

using Bytes = std::vector<std::uint8_t>;

class Recorder final : public PrinterOutput {
 public:
  void send(std::uint8_t byte) override { bytes.push_back(byte); }
  Bytes bytes;
};

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One scan line of a four-plane picture as the decoder delivers it: plane lines 0 to 3.
void feed_scan_line(DescribedBandPrinter& printer, const std::array<Bytes, 4>& planes,
                    Recorder& out) {
  for (const Bytes& plane : planes) {
    for (std::uint8_t b : plane) printer.add_run(b, 1, out);
  }
}

Bytes plane_line(std::initializer_list<std::pair<int, std::uint8_t>> set) {
  Bytes line(80, 0);
  for (auto [at, value] : set) line[static_cast<std::size_t>(at)] = value;
  return line;
}

TEST(BandPrinter, RasterLinesWithoutControlBytes) {
  PrinterDescription d;
  d.description = "only a description";
  DescribedBandPrinter printer(d);
  Recorder out;
  printer.start_picture(out);
  EXPECT_TRUE(out.bytes.empty());
  // Runs may span plane lines: one run of 160 bytes fills two plane lines.
  printer.add_run(0x80, 63, out);
  printer.add_run(0x80, 63, out);
  printer.add_run(0x80, 34, out);
  printer.add_run(0x01, 80, out);
  printer.add_run(0x00, 80, out);
  EXPECT_EQ(out.bytes, Bytes(80, 0x81));  // the OR of the four planes
  feed_scan_line(printer,
                 {plane_line({{5, 0x10}}), Bytes(80, 0), Bytes(80, 0), plane_line({{79, 0x02}})},
                 out);
  printer.finish_picture(out);
  EXPECT_EQ(out.bytes, cat({Bytes(80, 0x81), plane_line({{5, 0x10}, {79, 0x02}})}));
}

TEST(BandPrinter, RasterColourPassesWithInkConversion) {
  PrinterDescription d;
  d.colour_planes = 3;
  d.cmyk_filter = true;
  d.init = {0xA0};
  d.band_begin = {0xBB};
  d.band_end = {0xEE};
  d.picture_end = {0xFF};
  DescribedBandPrinter printer(d);
  Recorder out;
  printer.start_picture(out);
  // Byte 0: pixel 0 blue, pixel 1 white, pixel 2 dark grey, pixel 3 red; byte 1 all green.
  feed_scan_line(printer,
                 {plane_line({{0, 0xC0}}), plane_line({{0, 0x40}, {1, 0xFF}}),
                  plane_line({{0, 0x50}}), plane_line({{0, 0x60}})},
                 out);
  printer.finish_picture(out);
  // blue: cyan + magenta; white: all; dark grey: cyan; red: magenta + yellow; green: cyan + yellow.
  const Bytes cyan = plane_line({{0, 0xE0}, {1, 0xFF}});
  const Bytes magenta = plane_line({{0, 0xD0}});
  const Bytes yellow = plane_line({{0, 0x50}, {1, 0xFF}});
  EXPECT_EQ(out.bytes,
            cat({{0xA0}, {0xBB}, cyan, {0xBB}, magenta, {0xBB}, yellow, {0xEE}, {0xFF}}));
}

TEST(BandPrinter, InkTableForEveryScreenColour) {
  // Expected ink bits (cyan 1, magenta 2, yellow 4) of colours 0 to 15.
  const int inks[16] = {0, 3, 5, 1, 6, 2, 4, 7, 1, 3, 5, 1, 6, 2, 4, 7};
  for (int colour = 0; colour < 16; ++colour) {
    BandPlanes planes{};
    for (std::size_t p = 0; p < 4; ++p) planes[p][0] = (colour >> p) & 1 ? 0x01 : 0x00;
    convert_to_inks(planes, 1);
    const int got = (planes[0][0] & 1) | ((planes[1][0] & 1) << 1) | ((planes[2][0] & 1) << 2);
    EXPECT_EQ(got, inks[colour]) << colour;
    EXPECT_EQ(planes[3][0], (colour & 8) ? 1 : 0) << colour;
  }
}

// Eight scan lines where line r has pixel r set in plane r % 4 (and the band's last pixel in
// every plane of line 7), as a dot-matrix band.
void feed_band(DescribedBandPrinter& printer, Recorder& out) {
  for (int r = 0; r < 8; ++r) {
    std::array<Bytes, 4> planes{Bytes(80, 0), Bytes(80, 0), Bytes(80, 0), Bytes(80, 0)};
    planes[static_cast<std::size_t>(r % 4)][0] = static_cast<std::uint8_t>(0x80 >> r);
    if (r == 7) {
      for (auto& p : planes) p[79] = 0x01;
    }
    feed_scan_line(printer, planes, out);
  }
}

TEST(BandPrinter, DotMatrixBandsInBothBitOrders) {
  for (bool reverse : {false, true}) {
    PrinterDescription d;
    d.band_height = 8;
    d.bit_reverse = reverse;
    d.band_begin = {27, 'K', 128, 2};
    d.band_end = {13, 10};
    d.picture_end = {12};
    DescribedBandPrinter printer(d);
    Recorder out;
    printer.start_picture(out);
    feed_band(printer, out);
    Bytes columns(640, 0);
    for (int r = 0; r < 8; ++r)
      columns[static_cast<std::size_t>(r)] =
          static_cast<std::uint8_t>(reverse ? 1 << r : 0x80 >> r);
    columns[639] = reverse ? 0x80 : 0x01;
    const Bytes band = cat({{27, 'K', 128, 2}, columns, {13, 10}});
    EXPECT_EQ(out.bytes, band) << reverse;
    // A band begun but not complete is printed at the end, before PICTUREEND; the buffers
    // were cleared after the first band.
    printer.add_run(0xFF, 1, out);
    printer.finish_picture(out);
    Bytes partial(640, 0);
    for (int c = 0; c < 8; ++c) partial[static_cast<std::size_t>(c)] = reverse ? 0x01 : 0x80;
    EXPECT_EQ(out.bytes, cat({band, {27, 'K', 128, 2}, partial, {13, 10}, {12}})) << reverse;
  }
}

TEST(BandPrinter, ColourBandsSelectEachInkAndLeavePlaneThree) {
  PrinterDescription d;
  d.band_height = 8;
  d.colour_planes = 4;
  d.band_cyan = {'c'};
  d.band_magenta = {'m'};
  d.band_yellow = {'y'};
  d.band_begin = {'b'};
  d.band_end = {'e'};
  DescribedBandPrinter printer(d);
  Recorder out;
  printer.start_picture(out);
  feed_band(printer, out);
  printer.finish_picture(out);  // nothing left: no second band
  std::array<Bytes, 3> planes{Bytes(640, 0), Bytes(640, 0), Bytes(640, 0)};
  for (int r = 0; r < 8; ++r) {
    if (r % 4 < 3)
      planes[static_cast<std::size_t>(r % 4)][static_cast<std::size_t>(r)] =
          static_cast<std::uint8_t>(0x80 >> r);
  }
  for (auto& p : planes) p[639] = 0x01;
  EXPECT_EQ(out.bytes,
            cat({{'c', 'b'}, planes[0], {'m', 'b'}, planes[1], {'y', 'b'}, planes[2], {'e'}}));
}

TEST(BandPrinter, OneInkBandsTakeEveryPlaneAndThePictureKeepsItsDescription) {
  PrinterDescription d;
  d.band_height = 8;
  d.colour_planes = 2;  // not a colour value: one ink
  d.init = {'i'};
  DescribedBandPrinter printer(d);
  Recorder out;
  printer.start_picture(out);
  d.band_height = 1;  // loaded while the picture prints: used from the next picture on
  d.init = {'j'};
  feed_band(printer, out);
  Bytes columns(640, 0);
  for (int r = 0; r < 8; ++r)
    columns[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(0x80 >> r);
  columns[639] = 0x01;
  EXPECT_EQ(out.bytes, cat({{'i'}, columns}));
  printer.finish_picture(out);
  out.bytes.clear();
  printer.start_picture(out);
  EXPECT_EQ(out.bytes, Bytes{'j'});
}

}  // namespace
}  // namespace qvr::launcher
