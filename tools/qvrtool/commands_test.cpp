#include "tools/qvrtool/commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "ascii/test_scenarios.h"
#include "common/analyzer/transfer_file.h"
#include "main/database/file_store.h"
#include "testkit/temp_directory.h"
#include "tools/qvrsim/image_builder.h"
#include "tools/qvrsim/scenario.h"

namespace qvr::qvrtool {
namespace {

namespace fs = std::filesystem;

class QvrtoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(std::string(QVR_SOURCE_DIR) + "/tools/qvrsim/scenarios/demo.json");
    std::stringstream text;
    text << in.rdbuf();
    auto scenario = qvrsim::parse_scenario(text.str());
    ASSERT_TRUE(scenario.ok()) << scenario.error();
    auto area = qvrsim::build_data_area(*scenario);
    ASSERT_TRUE(area.ok()) << area.error();
    area_ = area->bytes;
    const auto header = analyzer::build_transfer_header({"E300", "E300", "06/15/95", "17:20:05"});
    transfer_.assign(header.begin(), header.end());
    transfer_.insert(transfer_.end(), area->bytes.begin(), area->bytes.end());
    ASSERT_TRUE(database::write_file_atomic(root_ / "received.bin", transfer_));
  }

  int run_tool(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return run(args, root_, out_, err_);
  }

  testkit::TempDirectory temp_{"qvrtool"};
  fs::path root_ = temp_.path();
  std::vector<std::uint8_t> area_;
  std::vector<std::uint8_t> transfer_;
  std::ostringstream out_, err_;
};

TEST_F(QvrtoolTest, ImportThenList) {
  EXPECT_EQ(run_tool({"list"}), 0);
  EXPECT_EQ(out_.str(), "No locations on file.\n");

  ASSERT_EQ(run_tool({"import", (root_ / "received.bin").string(), "Feeder", "7"}), 0)
      << err_.str();
  EXPECT_EQ(out_.str(), "0001\n");
  ASSERT_EQ(run_tool({"import", (root_ / "received.bin").string(), "Busbar"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "0002\n");
  EXPECT_FALSE(fs::exists(root_ / "TEMP.$$$"));
  EXPECT_EQ(fs::file_size(root_ / "433DAT" / "GRAF0001.DTA"), transfer_.size());

  EXPECT_EQ(run_tool({"list"}), 0);
  // Sorted by name as the Select window lists them, each after its site ID.
  EXPECT_EQ(out_.str(), "0002  Busbar" + std::string(36, ' ') + " 06/15/95 17:20:05\n" +
                            "0001  Feeder 7" + std::string(34, ' ') + " 06/15/95 17:20:05\n");
}

TEST_F(QvrtoolTest, ImportReadsADataDiskImageAsReadDataDiskDoes) {
  const auto flat = ascii::test::flat_disk(area_);
  ascii::test::write_file(root_ / "disk.img", flat);
  ascii::test::write_file(root_ / "disk.imd", ascii::test::imd_disk(flat, 18));
  ASSERT_EQ(run_tool({"import", (root_ / "disk.img").string(), "From", "disk"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "0001\n");
  ASSERT_EQ(run_tool({"import", (root_ / "disk.imd").string(), "From ImageDisk"}), 0) << err_.str();
  EXPECT_FALSE(fs::exists(root_ / "TEMP.$$$"));
  // The disk's data area is the transfer file's, so the locations hold the same events.
  EXPECT_EQ(fs::file_size(root_ / "433DAT" / "GRAF0001.DTA"), transfer_.size());
  EXPECT_EQ(ascii::test::read_file(root_ / "433DAT" / "INDX0002.DTA"),
            ascii::test::read_file(root_ / "433DAT" / "INDX0001.DTA"));

  // A disk the reader refuses gives the reader's message and no location.
  auto old_disk = flat;
  old_disk[64] = 0xE2;
  ascii::test::write_file(root_ / "old.img", old_disk);
  EXPECT_EQ(run_tool({"import", (root_ / "old.img").string(), "Old"}), 1);
  EXPECT_NE(err_.str().find("Invalid Disk Version."), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(root_ / "TEMP.$$$"));
  EXPECT_FALSE(fs::exists(root_ / "433DAT" / "INDX0003.DTA"));
}

TEST_F(QvrtoolTest, FailuresAndBadCommandLines) {
  // A damaged file: no location, no TEMP.$$$ left (the file given stays as it was).
  auto damaged = transfer_;
  damaged.resize(damaged.size() - 40);
  ASSERT_TRUE(database::write_file_atomic(root_ / "cut.bin", damaged));
  EXPECT_EQ(run_tool({"import", (root_ / "cut.bin").string(), "Cut"}), 1);
  EXPECT_NE(err_.str().find("damaged"), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(root_ / "TEMP.$$$"));
  EXPECT_FALSE(fs::exists(root_ / "433DAT" / "INDX0001.DTA"));

  EXPECT_EQ(run_tool({"import", (root_ / "missing.bin").string(), "X"}), 1);
  EXPECT_EQ(run_tool({"import", (root_ / "received.bin").string(), "   "}), 1);

  // A name longer than the 42 characters a location has is refused, not cut.
  EXPECT_EQ(run_tool({"import", (root_ / "received.bin").string(), std::string(43, 'n')}), 1);
  EXPECT_NE(err_.str().find("43 characters"), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(root_ / "433DAT" / "INDX0001.DTA"));

  // Control characters would break the listings: refused.
  for (const char* name : {"two\nlines", "tab\there", "bell\a"}) {
    EXPECT_EQ(run_tool({"import", (root_ / "received.bin").string(), name}), 1) << name;
    EXPECT_NE(err_.str().find("control character"), std::string::npos) << err_.str();
  }
  EXPECT_FALSE(fs::exists(root_ / "433DAT" / "INDX0001.DTA"));

  // A file that is neither a transfer file nor a disk image is named as such.
  ASSERT_TRUE(
      database::write_file_atomic(root_ / "notes.txt", std::vector<std::uint8_t>{'h', 'i'}));
  EXPECT_EQ(run_tool({"import", (root_ / "notes.txt").string(), "Notes"}), 1);
  EXPECT_NE(err_.str().find("neither a transfer file nor a data-diskette image"), std::string::npos)
      << err_.str();

  // A transfer waiting to be named is never overwritten; a missing file is reported as
  // missing even then.
  ASSERT_TRUE(database::write_file_atomic(root_ / "TEMP.$$$", std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(run_tool({"import", (root_ / "received.bin").string(), "Other"}), 1);
  EXPECT_NE(err_.str().find("already holds received data"), std::string::npos) << err_.str();
  EXPECT_EQ(run_tool({"import", (root_ / "missing.bin").string(), "Other"}), 1);
  EXPECT_NE(err_.str().find("missing.bin: no such file"), std::string::npos) << err_.str();
  EXPECT_EQ(fs::file_size(root_ / "TEMP.$$$"), 3u);

  EXPECT_EQ(run_tool({}), 2);
  EXPECT_EQ(run_tool({"frobnicate"}), 2);
  EXPECT_EQ(run_tool({"import", "only-one"}), 2);
  EXPECT_NE(err_.str().find("usage: qvrtool import FILE NAME"), std::string::npos);
  EXPECT_EQ(run_tool({"list", "extra"}), 2);
}

}  // namespace
}  // namespace qvr::qvrtool
