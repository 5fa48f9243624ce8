/*
 * Exercises replace_file, copy_file_replacing and ReplacementFile on a real temporary directory
 * and checks the outcome from outside, by the bytes in the target and the names left in the
 * directory. The list of names is what would reveal a leftover work file. The WorkPath test
 * touches no disk, since it only compares computed paths.
 */
#include "platform/durable_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testkit/temp_directory.h"

namespace qvr::platform {
namespace {

namespace fs = std::filesystem;

class DurableFileTest : public ::testing::Test {
 protected:
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
  }
  // Directory iteration has no fixed order, so the names are sorted before they are compared with
  // a literal list.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_))
      out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Must stay declared before dir_: members are initialised in declaration order, and dir_ takes
  // its path from this one.
  testkit::TempDirectory temp_{"durable"};
  fs::path dir_ = temp_.path();
};

TEST(WorkPath, KeepsTheEightThreeNamesBesideTheTarget) {
  EXPECT_EQ(work_path_beside("433DAT/FILELIST.VLM"), fs::path("433DAT/FILELIST.$$$"));
  EXPECT_EQ(work_path_beside("B/SiteIDH"), fs::path("B/SiteIDH.$$$"));
  // Swapping the extension here would give back the target's own name, so one more $ keeps the two
  // paths apart.
  EXPECT_EQ(work_path_beside("TEMP.$$$"), fs::path("TEMP.$$$$"));
}

// The target holds the old bytes until the commit, and the new ones after it; a discarded or
// destroyed replacement leaves it as it was and nothing beside it.
TEST_F(DurableFileTest, TheTargetChangesOnlyAtTheCommit) {
  const fs::path target = dir_ / "433QVR.CNF";
  ASSERT_TRUE(replace_file(target, bytes("old settings")));
  {
    Result<ReplacementFile> file = ReplacementFile::create(target);
    ASSERT_TRUE(file.ok()) << file.error();
    ASSERT_TRUE(file->append(bytes("new ")));
    // Offset 4 is just past the four bytes of "new ", so this write lengthens the file to "new
    // settings!".
    ASSERT_TRUE(file->write_at(4, bytes("settings!")));
    ASSERT_TRUE(file->flush());
    EXPECT_EQ(read(target), "old settings");
    ASSERT_TRUE(file->commit(DirectorySync::by_caller));
    ASSERT_TRUE(sync_directory(dir_));
  }
  EXPECT_EQ(read(target), "new settings!");
  {
    Result<ReplacementFile> dropped = ReplacementFile::create(target);
    ASSERT_TRUE(dropped.ok());
    ASSERT_TRUE(dropped->append(bytes("never")));
  }
  Result<ReplacementFile> discarded = ReplacementFile::create(target);
  ASSERT_TRUE(discarded.ok());
  discarded->discard();
  // A commit after discard must report failure, and the target must keep the bytes of the earlier
  // commit.
  EXPECT_FALSE(discarded->commit());
  EXPECT_EQ(read(target), "new settings!");
  EXPECT_EQ(names(), std::vector<std::string>{"433QVR.CNF"});
}

TEST_F(DurableFileTest, FailuresLeaveTheTargetAsItWas) {
  const fs::path target = dir_ / "FILELIST.VLM";
  ASSERT_TRUE(replace_file(target, bytes("the list")));
  // The work file cannot be made: a directory stands where it would go.
  fs::create_directory(work_path_beside(target));
  const Status blocked = replace_file(target, bytes("lost?"));
  EXPECT_FALSE(blocked);
  EXPECT_NE(blocked.error().find("FILELIST.$$$"), std::string::npos) << blocked.error();
  EXPECT_EQ(read(target), "the list");
  // With the blocking directory gone, the copies below fail or succeed because of their source
  // alone.
  fs::remove(work_path_beside(target));
  // A copy from a source that is not a file.
  EXPECT_FALSE(copy_file_replacing(dir_, target));
  EXPECT_FALSE(copy_file_replacing(dir_ / "missing", target));
  EXPECT_EQ(read(target), "the list");
  // A copy that works.
  ASSERT_TRUE(replace_file(dir_ / "SOURCE", bytes(std::string(200000, 'x'))));
  ASSERT_TRUE(copy_file_replacing(dir_ / "SOURCE", target));
  EXPECT_EQ(read(target), std::string(200000, 'x'));
  // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
  // another macro argument.
  EXPECT_EQ(names(), (std::vector<std::string>{"FILELIST.VLM", "SOURCE"}));
}

}  // namespace
}  // namespace qvr::platform
