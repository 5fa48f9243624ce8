// The printer descriptions shipped in launcher/pdf, read back as the printers would read their
// bytes: each graphics command must announce exactly the 640 dots a band line carries, and at
// its density those dots must fit the printer's line.
//
//   ESC/P (dot-matrix): ESC K / L / Y / Z n1 n2 or ESC * m n1 n2 before the column bytes;
//                       n1 + 256 n2 columns at 60, 120, 120, 240 dpi (ESC * m: the table).
//   PCL (laser, ink-jet): ESC * t # R sets the raster density, ESC * b # W (or V for all but
//                       the last plane of a row) announces # bytes; ESC * r # U the planes
//                       (-3: the CMY palette, a set bit is ink).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "launcher/printer_description.h"

namespace qvr::launcher {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kDotsPerLine = 640;

struct Density {
  int dots = 0;
  int dpi = 0;
};

// The ESC/P graphics command at the start of (or after a CR in) a band's opening bytes.
std::optional<Density> escp_graphics(const Bytes& b) {
  static const std::map<int, int> kStarDensities = {{0, 60}, {1, 120}, {2, 120}, {3, 240},
                                                    {4, 80}, {5, 72},  {6, 90}};
  for (std::size_t i = 0; i + 3 < b.size(); ++i) {
    if (b[i] != 27) continue;
    const auto count = [&](std::size_t at) { return b[at] + 256 * b[at + 1]; };
    switch (b[i + 1]) {
      case 'K':
        return Density{count(i + 2), 60};
      case 'L':
      case 'Y':
        return Density{count(i + 2), 120};
      case 'Z':
        return Density{count(i + 2), 240};
      case '*':
        if (i + 4 < b.size() && kStarDensities.contains(b[i + 2]))
          return Density{count(i + 3), kStarDensities.at(b[i + 2])};
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

// The number of the PCL command ESC * <group><number><terminator> in the bytes, if there.
std::optional<int> pcl_value(const Bytes& b, char group, char terminator) {
  const std::string text(b.begin(), b.end());
  for (std::size_t at = text.find("\x1B*"); at != std::string::npos;
       at = text.find("\x1B*", at + 1)) {
    if (at + 3 >= text.size() || text[at + 2] != group) continue;
    char* end = nullptr;
    const long value = std::strtol(text.c_str() + at + 3, &end, 10);
    if (end != text.c_str() + at + 3 && *end == terminator) return static_cast<int>(value);
  }
  return std::nullopt;
}

struct Shipped {
  const char* file;
  enum Language { EscP, Pcl, Bitmap } language;
  int dpi;
  double line_inches;  // the widest picture the printer's line (or logical page) takes
};

// The narrow ESC/P carriages print 8 inches; the PCL portrait logical page is 8.0 in wide
// on letter paper and 7.8 in on A4; the ink-jet's line is 8 inches.
const Shipped kShipped[] = {
    {"EPSONFX.PDF", Shipped::EscP, 120, 8.0}, {"EPSONJX.PDF", Shipped::EscP, 120, 8.0},
    {"HPLJ.PDF", Shipped::Pcl, 100, 7.8},     {"PJCOLOR.PDF", Shipped::Pcl, 90, 8.0},
    {"PBM.PDF", Shipped::Bitmap, 0, 0},
};

TEST(ShippedDescriptions, EveryFileParsesAndItsBandLineFitsThePrintersLine) {
  const fs::path directory = fs::path(QVR_SOURCE_DIR) / "launcher" / "pdf";
  std::set<std::string> on_disk;
  for (const auto& entry : fs::directory_iterator(directory))
    on_disk.insert(entry.path().filename().string());
  std::set<std::string> listed;
  for (const Shipped& s : kShipped) listed.insert(s.file);
  EXPECT_EQ(on_disk, listed) << "every shipped description is checked here";

  for (const Shipped& s : kShipped) {
    SCOPED_TRACE(s.file);
    PrinterDescription d;
    ASSERT_EQ(load_printer_description(directory / s.file, d), DescriptionLoad::Loaded);
    EXPECT_NE(d.description, std::string(kUnnamedPrinter));
    EXPECT_FALSE(d.init.empty());

    Density density;
    switch (s.language) {
      case Shipped::EscP: {
        EXPECT_FALSE(d.raster());
        const std::optional<Density> graphics = escp_graphics(d.band_begin);
        ASSERT_TRUE(graphics) << "no graphics command before the band's columns";
        density = *graphics;
        break;
      }
      case Shipped::Pcl: {
        EXPECT_TRUE(d.raster());
        const std::optional<int> dpi = pcl_value(d.init, 't', 'R');
        const char transfer = d.colour() ? 'V' : 'W';
        const std::optional<int> bytes = pcl_value(d.band_begin, 'b', transfer);
        ASSERT_TRUE(dpi && bytes);
        density = Density{*bytes * 8, *dpi};
        EXPECT_TRUE(pcl_value(d.init, 'r', 'A')) << "raster graphics are started";
        const std::string end(d.picture_end.begin(), d.picture_end.end());
        EXPECT_TRUE(end.starts_with("\x1B*rB") || end.starts_with("\x1B*rC"))
            << "raster graphics are ended";
        if (d.colour()) {
          // Planes of ink need the CMY palette; the row ends with its last (empty) plane.
          EXPECT_TRUE(d.cmyk_filter);
          EXPECT_EQ(pcl_value(d.init, 'r', 'U'), -3);
          EXPECT_EQ(pcl_value(d.band_end, 'b', 'W'), 0);
        }
        break;
      }
      case Shipped::Bitmap: {
        EXPECT_TRUE(d.raster());
        EXPECT_FALSE(d.colour());
        EXPECT_EQ(std::string(d.init.begin(), d.init.end()), "P4\n640 337\n");
        EXPECT_TRUE(d.band_begin.empty() && d.band_end.empty() && d.picture_end.empty());
        continue;
      }
    }
    EXPECT_EQ(density.dots, kDotsPerLine) << "the command must announce the bytes that follow";
    EXPECT_EQ(density.dpi, s.dpi);
    const double inches = static_cast<double>(density.dots) / density.dpi;
    EXPECT_LE(inches, s.line_inches) << density.dots << " dots at " << density.dpi << " dpi";
  }
}

}  // namespace
}  // namespace qvr::launcher
