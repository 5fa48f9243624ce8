/*
 * Checks how description text becomes settings, first from strings and then from files in a
 * temporary directory. Tables of short texts cover byte lists, switches and numbers, and longer
 * generated texts cover the length limits. The file tests reuse one PrinterDescription over
 * several loads, so that anything left from an earlier load would show.
 */
#include "launcher/printer_description.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/temp_directory.h"

namespace qvr::launcher {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

TEST(PrinterDescription, DefaultsWhenOnlyADescriptionIsGiven) {
  // The CR before the line feed must not end up in the description.
  const PrinterDescription d = parse_printer_description("DESCRIPTION=Plain raster\r\n");
  PrinterDescription expected;
  expected.description = "Plain raster";
  EXPECT_EQ(d, expected);
  EXPECT_TRUE(d.raster());
  EXPECT_FALSE(d.colour());
  EXPECT_EQ(PrinterDescription{}.description, "Unnamed");
}

TEST(PrinterDescription, ByteLists) {
  struct Case {
    const char* text;
    Bytes init;
  };
  // Each text is parsed from fresh defaults, so init holds only what that case gives. A blank item
  // counts as empty because blanks are removed before the test for an empty item.
  const Case cases[] = {
      {"INIT=27,'A'", {0x1B, 0x41}},
      {"INIT=27\nINIT='A'", {0x1B, 0x41}},  // INIT lines add up
      {"init =  27,  '*t75R'", {27, '*', 't', '7', '5', 'R'}},
      {"INIT=300,-1", {300 & 0xFF, 0xFF}},  // low 8 bits
      {"INIT=27,x,65", {27, 65}},           // not a number: skipped
      {"INIT=27,,65", {27}},                // an empty item ends the list
      {"INIT=27, ,65", {27}},
      {"INIT=12,", {12}},
      {"INIT='", {}},                        // nothing between the quotes
      {"INIT='AB", {'A'}},                   // between first and last character
      {"INIT=27 // reset, then =65", {27}},  // the comment and its "=" are gone
      {"INIT", {}},                          // no "=": no value
      {"INITIALISE=7", {7}},                 // the line starts with the key
      {" INIT=7", {}},                       // ... and not with a blank
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_printer_description(c.text).init, c.init) << c.text;
  }
}

TEST(PrinterDescription, OtherListsReplaceAndAreBounded) {
  // Each generated line stays below 255 characters (BANDCYAN= and 100 times "9," make 209), so the
  // list limits do the cutting, not the line limit.
  std::string text = "BANDBEGIN=1,2\nBANDBEGIN=3\nBANDCYAN=";
  for (int i = 0; i < 100; ++i) text += "9,";
  std::string init_lines;
  // Three lines of 100 bytes offer 300; the third can add only 55 before the limit of 255.
  for (int i = 0; i < 3; ++i) {
    init_lines += "\nINIT=";
    for (int j = 0; j < 100; ++j) init_lines += "1,";
  }
  const PrinterDescription d = parse_printer_description(text + init_lines);
  EXPECT_EQ(d.band_begin, Bytes{3});
  EXPECT_EQ(d.band_cyan, Bytes(80, 9));
  EXPECT_EQ(d.init, Bytes(255, 1));
}

TEST(PrinterDescription, SwitchesAndNumbers) {
  struct Case {
    const char* text;
    bool bit_reverse;
    bool cmyk;
    int band_height;
    int colour_planes;
  };
  // The columns are bit reverse, CMYK filter, band height and colour planes; a case that leaves a
  // setting out expects its default.
  const Case cases[] = {
      {"", false, false, 1, 1},
      {"BITREVERSE=OFF", false, false, 1, 1},
      {"BITREVERSE=off", false, false, 1, 1},
      {"BITREVERSE=0", false, false, 1, 1},
      {"BITREVERSE=ON", true, false, 1, 1},
      {"BITREVERSE=1", true, false, 1, 1},
      {"BITREVERSE", true, false, 1, 1},
      {"BITREVERSE=ON   // not OFF", true, false, 1, 1},
      {"CMYKFILTER=ON\nCOLORPLANES=3", false, true, 1, 3},
      {"BANDHEIGHT=8\nCOLORPLANES = 4", false, false, 8, 4},
      {"BANDHEIGHT=eight", false, false, 0, 1},  // no number reads as 0
      {"BANDHEIGHT=", false, false, 0, 1},
      {"BANDHEIGHT=8 dots", false, false, 8, 1},
  };
  for (const Case& c : cases) {
    const PrinterDescription d = parse_printer_description(c.text);
    EXPECT_EQ(d.bit_reverse, c.bit_reverse) << c.text;
    EXPECT_EQ(d.cmyk_filter, c.cmyk) << c.text;
    EXPECT_EQ(d.band_height, c.band_height) << c.text;
    EXPECT_EQ(d.colour_planes, c.colour_planes) << c.text;
  }
}

TEST(PrinterDescription, DescriptionTextAndLineLimits) {
  // The comma stays, since a description is taken as text and not split into items.
  EXPECT_EQ(parse_printer_description("Description=Epson FX, 9 pin   \r\n").description,
            "Epson FX, 9 pin");
  EXPECT_EQ(parse_printer_description("DESCRIPTION=" + std::string(200, 'x')).description,
            std::string(128, 'x'));
  // Only the first 255 characters of a line count: a value beyond them is lost.
  const std::string long_line = "INIT=1" + std::string(250, ' ') + ",2,3";
  EXPECT_EQ(parse_printer_description(long_line).init, Bytes{1});
  // Ctrl-Z ends a DOS text file.
  EXPECT_EQ(parse_printer_description("INIT=1\x1A\nINIT=2").init, Bytes{1});
}

class PrinterDescriptionFile : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is used.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  // Must stay ahead of dir_, which is initialised from it.
  testkit::TempDirectory temp_{"pdf"};
  fs::path dir_ = temp_.path();
};

TEST_F(PrinterDescriptionFile, LoadResetsFirstAndReportsAMissingFile) {
  PrinterDescription d;
  ASSERT_EQ(load_printer_description(write("A.PDF", "DESCRIPTION=A\nINIT=1\nBANDHEIGHT=8\n"), d),
            DescriptionLoad::Loaded);
  EXPECT_EQ(d.description, "A");
  EXPECT_EQ(d.init, Bytes{1});
  // A second load replaces everything, INIT too.
  ASSERT_EQ(load_printer_description(write("B.PDF", "INIT=2"), d), DescriptionLoad::Loaded);
  EXPECT_EQ(d.description, "Unnamed");
  EXPECT_EQ(d.init, Bytes{2});
  EXPECT_EQ(d.band_height, 1);
  // Puts in a value that differs from the defaults, so the comparison below proves that a failed
  // load resets too.
  d.init = {9};
  EXPECT_EQ(load_printer_description(dir_ / "NONE.PDF", d), DescriptionLoad::NotOpened);
  EXPECT_EQ(d, PrinterDescription{});
  EXPECT_EQ(load_printer_description(dir_, d), DescriptionLoad::NotOpened);
  EXPECT_EQ(load_printer_description("", d), DescriptionLoad::NotOpened);
}

TEST_F(PrinterDescriptionFile, DamagedFilesGiveDefaultsOrWhatTheyHold) {
  PrinterDescription d;
  // Binary noise without a line break, and a file of nothing but line breaks.
  std::string noise;
  // As 37 is odd, 256 steps in a row run through every byte value once. 1Ah would end the text and
  // is replaced by 1; it first comes up at i = 35, where 35 * 37 + 11 = 1306 = 5 * 256 + 26.
  for (int i = 0; i < 100000; ++i)
    noise.push_back(static_cast<char>((i * 37 + 11) % 256 == 0x1A ? 1 : (i * 37 + 11) % 256));
  ASSERT_EQ(load_printer_description(write("N.PDF", noise), d), DescriptionLoad::Loaded);
  EXPECT_EQ(d, PrinterDescription{});
  // Each line break hands over an empty line, which matches no key.
  ASSERT_EQ(load_printer_description(write("E.PDF", std::string(1000, '\n')), d),
            DescriptionLoad::Loaded);
  EXPECT_EQ(d, PrinterDescription{});
  // A good line after a very long one still counts.
  ASSERT_EQ(load_printer_description(write("L.PDF", std::string(5000, 'Z') + "\nINIT=5"), d),
            DescriptionLoad::Loaded);
  EXPECT_EQ(d.init, Bytes{5});
}

}  // namespace
}  // namespace qvr::launcher
