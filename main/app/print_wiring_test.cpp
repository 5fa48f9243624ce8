// End-to-end: printing from the event display of the built package. The Print button's
// Enter prints the screen through the driver to LPT1 (a file here) by the printer description
// named in 433QVR.PRN, in the background while the program waits for keys; "C" saves a colour
// PCX file. Printer Setup writes 433QVR.PRN.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/pcx_writer_test_decoder.h"
#include "main/app/program_run_test_support.h"
#include "testkit/temp_directory.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using qvr::app::test::kBin;

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PrintWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(QVR_BINARY_DIR) / "433QVR.HLP", dir_ / "433QVR.HLP");
    for (const char* pdf : {"HPLJ.PDF", "EPSONFX.PDF"}) {
      fs::copy_file(fs::path(QVR_SOURCE_DIR) / "launcher" / "pdf" / pdf, dir_ / pdf);
    }
    std::ofstream(dir_ / "PLATFORM.INI") << "LPT1=file:LPT1.OUT\n";
    ASSERT_EQ(run(kBin / "qvrsim",
                  {QVR_SOURCE_DIR "/tools/qvrsim/scenarios/demo.json", "--transfer", "DEMO.TRN"}),
              0);
    ASSERT_EQ(run(kBin / "qvrtool", {"import", "DEMO.TRN", "Demo feeder"}), 0);
  }

  int run(const fs::path& program, const std::vector<std::string>& arguments,
          const std::string& script = {}) {
    return qvr::app::test::run_program(dir_, program, arguments, script).exit_code;
  }

  qvr::testkit::TempDirectory temp_{"print"};
  fs::path dir_ = temp_.path();
};

TEST_F(PrintWiring, EventDisplayPrintsInTheBackgroundAndSavesPictures) {
  std::ofstream(dir_ / "433QVR.PRN") << "HPLJ.PDF\r\n";
  ASSERT_EQ(run(kBin / "433qvr", {}, R"(Alt-L
type "s"
Enter
Alt-E
type "n7"
Enter
type "p"
Enter
wait 30
type "p"
type "c"
type "event7"
Enter
type "x"
Alt-X
type "y"
)"),
            0);
  // The printed picture has gone; the printer got HPLJ.PDF's bytes for 337 raster lines.
  EXPECT_FALSE(fs::exists(dir_ / "~TMP0.PCX"));
  const Bytes printed = read_bytes(dir_ / "LPT1.OUT");
  const std::string init =
      "\x1B"
      "E"
      "\x1B*t100R"
      "\x1B*r0A";
  const std::string begin = "\x1B*b80W";
  const std::string end = "\x1B*rB\x0C";
  ASSERT_EQ(printed.size(), init.size() + 337 * (begin.size() + 80) + end.size());
  EXPECT_EQ(std::string(printed.begin(), printed.begin() + static_cast<long>(init.size())), init);
  EXPECT_EQ(std::string(printed.end() - static_cast<long>(end.size()), printed.end()), end);

  // The saved picture is the same screen (with the file name prompt on row 25) on white.
  const auto saved = qvr::launcher::testing::decode_pcx(read_bytes(dir_ / "event7.PCX"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->planes, 4);
  EXPECT_EQ(saved->height, 337);
  int drawn = 0;
  for (int x = 0; x < 640; ++x) drawn += saved->pixel(x, 200) != 15;
  EXPECT_GT(drawn, 0);                           // curves and grid lie on the white
  EXPECT_TRUE(fs::exists(dir_ / "event7.PNG"));  // and beside it the same picture as PNG
}

TEST_F(PrintWiring, PrinterSetupRecordsTheChoice) {
  ASSERT_EQ(run(kBin / "433qvr", {}, R"(Alt-C
type "p"
Down
Enter
Alt-X
type "y"
)"),
            0);
  const Bytes prn = read_bytes(dir_ / "433QVR.PRN");
  EXPECT_EQ(std::string(prn.begin(), prn.end()), "HPLJ.PDF\r\n");
}

}  // namespace
