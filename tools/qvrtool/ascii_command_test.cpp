/*
 * Tests the ascii command end to end: a synthetic data area is wrapped as a transfer file or disk
 * image, written to a temporary directory, converted through run, and judged by exit code, error
 * text and output bytes. The fixture gives each test its own directory and its own intact image,
 * which the tests copy before damaging. Runs within one test share out.asc, so their order matters
 * where a later check reads that file or expects it gone.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "ascii/test_scenarios.h"
#include "testkit/temp_directory.h"
#include "tools/qvrtool/commands.h"

namespace qvr::qvrtool {
namespace {

namespace fs = std::filesystem;

class AsciiCommandTest : public ::testing::Test {
 protected:
  AsciiCommandTest() : image_(ascii::test::build_area(ascii::test::kTenEvents)) {}
  int run_tool(const std::vector<std::string>& args) {
    // Cleared before each run so that a message found afterwards comes from this run; out_ is not
    // cleared, and no test here reads it.
    err_.str("");
    return run(args, dir(), out_, err_);
  }
  fs::path dir() const { return temp_.path(); }

  testkit::TempDirectory temp_{"a"};
  qvrsim::DataAreaImage image_;
  std::ostringstream out_, err_;
};

TEST_F(AsciiCommandTest, TransferFilesAndDiskImagesGiveTheSameFile) {
  const std::vector<std::uint8_t> flat = ascii::test::flat_disk(image_.bytes);
  ascii::test::write_file(dir() / "TEMP.$$$", ascii::test::transfer_file(image_.bytes));
  ascii::test::write_file(dir() / "disk.img", flat);
  ascii::test::write_file(dir() / "disk9.imd", ascii::test::imd_disk(flat, 9));
  ascii::test::write_file(dir() / "disk18.imd", ascii::test::imd_disk(flat, 18));
  // The same area reaches the converter in four wrappings, so one expected text fits all; from the
  // second source on, out.asc already exists.
  for (const char* source : {"TEMP.$$$", "disk.img", "disk9.imd", "disk18.imd"}) {
    SCOPED_TRACE(source);
    EXPECT_EQ(run_tool({"ascii", source, "out.asc"}), 0) << err_.str();
    EXPECT_EQ(ascii::test::read_file(dir() / "out.asc"), ascii::test::expected_ascii(image_));
  }
}

TEST_F(AsciiCommandTest, FailuresGiveTheConvertersExitCodesAndMessages) {
  std::vector<std::uint8_t> old_disk = ascii::test::flat_disk(image_.bytes);
  old_disk[64] = 0xE2;
  ascii::test::write_file(dir() / "old.img", old_disk);
  std::vector<std::uint8_t> short_disk = ascii::test::flat_disk(image_.bytes);
  short_disk.resize(9216 +
                    2000);  // the header, and the data cylinder cut inside its first 5 sectors
  ascii::test::write_file(dir() / "short.img", short_disk);
  // A copy takes the damage, since image_ must stay intact for TEMP.$$$ and for the second damage
  // further down.
  qvrsim::DataAreaImage damaged = image_;
  qvrsim::Damage damage;
  damage.bad_link_record = 4;
  ASSERT_TRUE(qvrsim::apply_damage(damaged, damage).ok());
  ascii::test::write_file(dir() / "BAD.$$$", ascii::test::transfer_file(damaged.bytes));
  ascii::test::write_file(dir() / "TEMP.$$$", ascii::test::transfer_file(image_.bytes));
  ascii::test::write_file(dir() / "junk.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  // Two rows run the same BAD.$$$ conversion because a row checks one message. That conversion
  // must stay the last one to write out.asc, which is read after the loop; the row after it stops
  // at the argument count.
  const Case cases[] = {
      {{"ascii", "missing.$$$", "out.asc"}, 1, "Error: SELECTED FILE NOT FOUND"},
      {{"ascii", "TEMP.$$$", "no/such/dir/out.asc"}, 2, "Error: CANNOT OPEN FILE: "},
      {{"ascii", "TEMP.$$$", "TEMP.$$$"}, 2, "Error: CANNOT OPEN FILE: "},
      {{"ascii", "old.img", "out.asc"},
       3,
       "disk version V2.0\n*** Error: INCOMPATIBLE EVENT DISKETTE"},
      {{"ascii", "short.img", "out.asc"},
       5,
       "read_track = 1, sector = 1, side = 0\n*** FLOPPY DRIVE ERROR: Sector not found. ***"},
      {{"ascii", "junk.txt", "out.asc"},
       5,
       "junk.txt: *** Error: NEITHER A TRANSFER FILE NOR A DATA DISKETTE IMAGE"},
      {{"ascii", "BAD.$$$", "out.asc"},
       8,
       "*** Error: TRANSFERRED DATA CORRUPTED, UNABLE TO COMPLETE CONVERSION\nFILE "},
      {{"ascii", "BAD.$$$", "out.asc"}, 8, "out.asc INCOMPLETE: 3 events written"},
      {{"ascii", "TEMP.$$$"}, 2, "usage: qvrtool ascii SOURCE OUTPUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    EXPECT_EQ(run_tool(c.args), c.code);
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
  }
  // The damaged chain keeps its first three events; the transfer file was not overwritten.
  {
    ascii::AsciiWriter writer(ascii::SensorTable::from_data_area(damaged.bytes));
    std::string expected;
    for (std::size_t i = 0; i < 3; ++i)
      writer.write_event(ascii::test::record_bytes(damaged, i), expected);
    EXPECT_EQ(ascii::test::read_file(dir() / "out.asc"), expected);
  }
  EXPECT_EQ(fs::file_size(dir() / "TEMP.$$$"), ascii::test::transfer_file(image_.bytes).size());

  // Damage in the first record: nothing was written, and no empty file is left.
  qvrsim::DataAreaImage first_bad = image_;
  // Record 1 starts the chain, so no event precedes the break; with 4 above, three did.
  damage.bad_link_record = 1;
  ASSERT_TRUE(qvrsim::apply_damage(first_bad, damage).ok());
  ascii::test::write_file(dir() / "BAD.$$$", ascii::test::transfer_file(first_bad.bytes));
  EXPECT_EQ(run_tool({"ascii", "BAD.$$$", "out.asc"}), 8);
  EXPECT_NE(err_.str().find("CONVERSION\nFILE WAS NOT CREATED"), std::string::npos) << err_.str();
  // out.asc was still there from the loop's conversions, so the failed run has to remove it, not
  // just write nothing.
  EXPECT_FALSE(fs::exists(dir() / "out.asc"));
}

}  // namespace
}  // namespace qvr::qvrtool
