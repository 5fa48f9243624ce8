/*
 * Tests the PCX writer from its smallest parts upwards: header fields, the runs of single lines,
 * whole screens, and files on disk. Encoded screens are either compared with worked-out bytes or
 * read back by the separate decoder in pcx_writer_test_decoder.h, and the decoded pixels are then
 * held against those of the adapter. draw_test_screen supplies the busy picture for the round trip
 * and for the saved files. The file tests work in a scratch directory, apart from the PNG
 * pictures, which go to the build directory.
 */
#include "launcher/pcx_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "launcher/pcx_writer_test_decoder.h"
#include "platform/painter.h"
#include "platform/png_writer.h"
#include "testkit/temp_directory.h"

namespace qvr::launcher {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using platform::DisplayAdapter;
using platform::Painter;
using platform::Point;

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A graphics screen with every colour: 16 bars, a frame, text and a diagonal, so runs of
// every length, single bytes of C0h and above, and lines that differ by plane all occur.
void draw_test_screen(DisplayAdapter& screen) {
  screen.set_mode(platform::VideoMode::Graphics);
  Painter painter(screen);
  // Sixteen bars of 40 pixels fill the full width of 640, each bar 5 bytes wide in a plane line.
  for (int c = 0; c < 16; ++c) {
    painter.filled_box(Point{c * 40, 30}, Point{c * 40 + 39, 200}, c);
  }
  painter.box(Point{0, 0}, Point{639, 349}, 15);
  painter.line(Point{0, 210}, Point{639, 330}, 14);
  painter.text(2, 3, "Event #   12  Waveform  A  03/14/94 10:22:31", 11);
  painter.text(24, 3, "Row 24 is the last whole text row in the picture", 10);
  painter.text(25, 23, "Status row", 2);
  for (int x = 0; x < 640; x += 3) screen.write_pixel(x, 220, 9);  // C0h-and-above bytes
}

TEST(PcxWriter, HeaderFields) {
  const auto h = pcx_header(pcx_geometry(platform::VideoMode::Graphics, PcxMode::Print));
  const ByteView v(std::span<const std::uint8_t>(h.data(), h.size()));
  EXPECT_EQ(v.u8(0), 10);
  EXPECT_EQ(v.u8(1), 5);
  EXPECT_EQ(v.u8(2), 1);
  EXPECT_EQ(v.u8(3), 1);
  EXPECT_EQ(v.le16(4), 0);
  EXPECT_EQ(v.le16(6), 0);
  EXPECT_EQ(v.le16(8), 639);
  EXPECT_EQ(v.le16(10), 336);
  EXPECT_EQ(v.le16(12), 640);
  EXPECT_EQ(v.le16(14), 350);
  // Colour 6 is brown (AA 55 00), colour 15 white.
  EXPECT_EQ(v.u8(16 + 18), 0xAA);
  EXPECT_EQ(v.u8(16 + 19), 0x55);
  EXPECT_EQ(v.u8(16 + 20), 0x00);
  // Colour 15 starts 3 * 15 = 45 bytes into the palette, which itself starts at offset 16.
  EXPECT_EQ(v.u8(16 + 45), 0xFF);
  EXPECT_EQ(v.u8(64), 0);
  EXPECT_EQ(v.u8(65), 4);
  EXPECT_EQ(v.le16(66), 80);
  EXPECT_EQ(v.le16(68), 1);
  // The rest of the header is unused and must stay zero.
  for (std::size_t i = 70; i < 128; ++i) EXPECT_EQ(h[i], 0) << i;

  // The mode decides planes and version, the video mode decides the line count, and neither
  // affects the other. These two cases cover the branches that the header above does not.
  const PcxGeometry bw = pcx_geometry(platform::VideoMode::Graphics, PcxMode::BlackAndWhite);
  EXPECT_EQ(bw.planes, 1);
  EXPECT_EQ(bw.version, 3);
  const PcxGeometry other = pcx_geometry(platform::VideoMode::Text, PcxMode::FourPlanes);
  EXPECT_EQ(other.y_max, 479);
  EXPECT_EQ(other.vertical_resolution, 480);
}

TEST(PcxWriter, RunsOfALine) {
  struct Case {
    const char* name;
    Bytes line;
    bool last_alone;
    Bytes expected;
  };
  // Bytes 4 to 78 stay zero, 75 of them, and split into a run of 63 (FFh) and one of 12 (CCh). The
  // C0h at the front and the C5h at the end are single but not below C0h, so each takes a count
  // byte C1h, while 12h stands alone.
  Bytes mixed(80, 0x00);
  mixed[0] = 0xC0;
  mixed[1] = 0xFF;
  mixed[2] = 0xFF;
  mixed[3] = 0x12;
  mixed[79] = 0xC5;
  // The count bytes are C0h plus the length: 63 gives FFh, 17 gives D1h, 16 gives D0h. Eighty
  // equal bytes are thus 63 + 17 in a one-plane line, and 63 + 16 + 1 where the last byte is kept
  // apart.
  const Case cases[] = {
      {"blank, one plane", Bytes(80, 0xFF), false, {0xFF, 0xFF, 0xD1, 0xFF}},
      {"blank plane line", Bytes(80, 0x00), true, {0xFF, 0x00, 0xD0, 0x00, 0x00}},
      {"singles and a pair",
       mixed,
       true,
       {0xC1, 0xC0, 0xC2, 0xFF, 0x12, 0xFF, 0x00, 0xCC, 0x00, 0xC1, 0xC5}},
      {"run of 63 then 17 ones", Bytes(80, 0x01), false, {0xFF, 0x01, 0xD1, 0x01}},
  };
  for (const Case& c : cases) {
    // A new vector for each case, because the encoder appends to what is already there.
    Bytes out;
    encode_pcx_line(c.line, c.last_alone, out);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(PcxWriter, BlankScreenGivesTheKnownBytes) {
  DisplayAdapter screen;
  screen.set_mode(platform::VideoMode::Graphics);
  const Bytes bw = encode_screen_pcx(screen, PcxMode::BlackAndWhite);
  // Every line is blank and takes two runs of two bytes, 1476 bytes in all. The data bytes are FFh
  // because this mode inverts the empty screen to white.
  ASSERT_EQ(bw.size(), 128u + 337u * 4u);
  for (std::size_t at = 128; at < bw.size(); at += 4) {
    ASSERT_EQ(Bytes(bw.begin() + static_cast<long>(at), bw.begin() + static_cast<long>(at) + 4),
              (Bytes{0xFF, 0xFF, 0xD1, 0xFF}));
  }
  const Bytes four = encode_screen_pcx(screen, PcxMode::FourPlanes);
  // Each of the four plane lines takes five bytes, two runs and the lone 80th byte, which makes
  // 6868 bytes with the header.
  ASSERT_EQ(four.size(), 128u + 337u * 4u * 5u);
  for (std::size_t at = 128; at < four.size(); at += 5) {
    ASSERT_EQ(Bytes(four.begin() + static_cast<long>(at), four.begin() + static_cast<long>(at) + 5),
              (Bytes{0xFF, 0x00, 0xD0, 0x00, 0x00}));
  }
}

TEST(PcxWriter, PlanesComeBackForEveryMode) {
  DisplayAdapter screen;
  draw_test_screen(screen);
  const DisplayAdapter::Planes before = screen.planes();
  struct Case {
    PcxMode mode;
    int planes;
  };
  for (const Case& c :
       {Case{PcxMode::Print, 4}, Case{PcxMode::FourPlanes, 4}, Case{PcxMode::WhiteBackground, 4},
        Case{PcxMode::OnePlane, 1}, Case{PcxMode::BlackAndWhite, 1}}) {
    // A picture that ends early or has bytes left over decodes to nothing, so success also shows
    // that the data fits the header's dimensions exactly.
    const auto decoded = testing::decode_pcx(encode_screen_pcx(screen, c.mode));
    ASSERT_TRUE(decoded) << static_cast<int>(c.mode);
    EXPECT_EQ(decoded->planes, c.planes);
    EXPECT_EQ(decoded->width, 640);
    EXPECT_EQ(decoded->height, 337);
    // The decoder still accepts a run that passes the end of a plane line and merely counts it, so
    // this needs a check of its own.
    EXPECT_EQ(decoded->runs_across_lines, 0);
    const std::vector<std::uint32_t> pixels = picture_pixels(screen, c.mode);
    ASSERT_EQ(pixels.size(), 640u * 337u);
    // Mismatches are counted and checked once a mode; a check for each of the 215,680 pixels could
    // flood the output.
    int wrong = 0;
    int wrong_pixels = 0;
    for (int y = 0; y < 337; ++y) {
      for (int x = 0; x < 640; ++x) {
        // The expected colour comes from the adapter's own pixel read and not from picture_line,
        // so a wrong bit or plane order in the writer shows up.
        const int colour = screen.pixel(x, y);
        int expected = colour;
        // Both swap conditions test the screen's colour and not the value already changed;
        // otherwise the second would undo the first.
        if (c.mode == PcxMode::WhiteBackground && colour == 0) expected = 15;
        if (c.mode == PcxMode::WhiteBackground && colour == 15) expected = 0;
        // The comparison yields 0 or 1, just what the decoder returns for a one-plane picture.
        if (c.mode == PcxMode::OnePlane) expected = colour != 0;
        if (c.mode == PcxMode::BlackAndWhite) expected = colour == 0;
        if (decoded->pixel(x, y) != expected) ++wrong;
        // The PNG beside a saved picture shows the same: its palette colour, or a bitmap.
        const int shown = c.planes == 1 ? decoded->pixel(x, y) * 15 : decoded->pixel(x, y);
        const auto at = static_cast<std::size_t>(shown) * 3;
        const std::uint32_t rgb = static_cast<std::uint32_t>(kPcxPalette[at]) << 16 |
                                  static_cast<std::uint32_t>(kPcxPalette[at + 1]) << 8 |
                                  kPcxPalette[at + 2];
        if (pixels[static_cast<std::size_t>(y * 640 + x)] != rgb) ++wrong_pixels;
      }
    }
    EXPECT_EQ(wrong, 0) << static_cast<int>(c.mode);
    EXPECT_EQ(wrong_pixels, 0) << static_cast<int>(c.mode);
  }
  EXPECT_EQ(screen.planes(), before);  // the screen is only read
}

// On the white page of the colour picture, the displays' white writing (event header, scale
// line, descriptions) must not vanish: black and white trade places, other colours stay.
TEST(PcxWriter, WhiteTextOnBlackComesOutBlackOnWhiteInTheColourPicture) {
  DisplayAdapter screen;
  screen.set_mode(platform::VideoMode::Graphics);
  Painter painter(screen);
  // The blank after the second escape also ends it: an E directly behind would be read as one more
  // hexadecimal digit.
  painter.text(3, 1, "\xDB\xDB Event header", 15);  // two full blocks, then letters
  painter.text(4, 1, "\xDB\xDB Scale", 11);
  const auto decoded = testing::decode_pcx(encode_screen_pcx(screen, PcxMode::WhiteBackground));
  ASSERT_TRUE(decoded);
  // Text cells are 8 by 14 pixels and rows count from 1, so row 3 starts at y = 28. The point (4,
  // 35) lies in the middle of its first block, and (4, 49) is the same place in row 4.
  EXPECT_EQ(decoded->pixel(4, 2 * 14 + 7), 0) << "white block";
  EXPECT_EQ(decoded->pixel(4, 3 * 14 + 7), 11) << "cyan block";
  // Well below both text rows, where nothing was drawn.
  EXPECT_EQ(decoded->pixel(300, 100), 15) << "background";
  int text_pixels = 0;
  // Starts behind the two blocks and the blank, 3 * 8 = 24 pixels, and spans the 12 characters of
  // "Event header" over the 14 lines of row 3.
  for (int x = 24; x < 24 + 12 * 8; ++x) {
    for (int y = 28; y < 42; ++y) text_pixels += decoded->pixel(x, y) == 0;
  }
  // A loose lower limit out of 1344 pixels, so the test does not depend on the exact letter
  // shapes.
  EXPECT_GT(text_pixels, 100) << "the letters are black";
}

class PcxFile : public ::testing::Test {
 protected:
  // Must stay declared ahead of dir_, which is initialized from it.
  testkit::TempDirectory temp_{"pcx"};
  fs::path dir_ = temp_.path();
};

TEST_F(PcxFile, SavedFileMatchesTheEncodingAndMakesAPicture) {
  DisplayAdapter screen;
  draw_test_screen(screen);
  for (PcxMode mode : {PcxMode::FourPlanes, PcxMode::BlackAndWhite, PcxMode::WhiteBackground}) {
    // The name is the same for each mode, so the second and third saves must replace the earlier
    // file completely; a leftover tail would break the byte comparison.
    const fs::path path = dir_ / "PIC.PCX";
    ASSERT_TRUE(save_screen_pcx(path, screen, mode));
    const Bytes bytes = read_file(path);
    EXPECT_EQ(bytes, encode_screen_pcx(screen, mode));
    // What the file shows, for a person to look at.
    const auto decoded = testing::decode_pcx(bytes);
    ASSERT_TRUE(decoded);
    // The mode's number in the name keeps the three pictures apart.
    const std::string png = std::string(QVR_BINARY_DIR) + "/pcx_writer_mode" +
                            std::to_string(static_cast<int>(mode)) + ".png";
    EXPECT_TRUE(platform::write_png(png, decoded->rgb(), decoded->width, decoded->height));
  }
}

TEST_F(PcxFile, FilesThatCannotBeWrittenFail) {
  DisplayAdapter screen;
  screen.set_mode(platform::VideoMode::Graphics);
  // Each path stops at a different step: here the open fails because the parent directory is
  // missing, the next is refused as a directory, and the empty one before the file system is
  // asked.
  EXPECT_FALSE(save_screen_pcx(dir_ / "missing" / "A.PCX", screen, PcxMode::Print));
  EXPECT_FALSE(save_screen_pcx(dir_, screen, PcxMode::Print));
  EXPECT_FALSE(save_screen_pcx("", screen, PcxMode::Print));
  // On Linux this device can be opened, but writing to it fails for lack of space, which reaches
  // the checks after the open. Systems without it skip this part.
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(save_screen_pcx("/dev/full", screen, PcxMode::Print));
  }
}

TEST(PcxWriter, OtherScreensAreTakenAs480Lines) {
  DisplayAdapter screen;  // text mode
  // Success means that the file holds data for all 480 lines, not just a header that announces
  // them.
  const auto decoded = testing::decode_pcx(encode_screen_pcx(screen, PcxMode::FourPlanes));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->height, 480);
}

}  // namespace
}  // namespace qvr::launcher
