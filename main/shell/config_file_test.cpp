/*
 * Checks the 422-byte settings record and its file, 433QVR.CNF, at byte level. One group of tests
 * encodes a record and reads it at fixed offsets; another goes through save_config and load_config
 * in a scratch directory and compares records or raw bytes. Damaged files are made by cutting,
 * lengthening or patching an encoded record, so the tests show which fields survive a load and
 * which fall back to default_config(). The last test covers the text and baud rate helpers without
 * a file.
 */
#include "main/shell/config_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace qvr::shell {
namespace {

namespace fs = std::filesystem;

class ConfigFileTest : public ::testing::Test {
 protected:
  // The directory carries the running test's name, so the tests of this fixture do not see one
  // another's files. It is emptied first because tests leave things behind, such as a directory
  // under the settings file's name, and the first-start test needs that name to be free.
  void SetUp() override {
    dir_ = fs::path(QVR_BINARY_DIR) / "shell_config_test" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  fs::path file() const { return dir_ / "433QVR.CNF"; }
  // Binary mode here and in write_file keeps the bytes exact, which the size and offset checks
  // rely on.
  std::vector<std::uint8_t> read_file() const {
    std::ifstream in(file(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void write_file(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(file(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // The choices, indexes and ports set here all differ from the defaults, for instance direct baud
  // 2 against 4 and modem baud 3 against 1. A field that fell back to its default therefore shows
  // up in a comparison. Texts go through padded_field because the record holds them at full field
  // width.
  static ConfigRecord edited_record() {
    ConfigRecord record = default_config();
    record.direct.init_choice = 2;
    record.direct.init_string = padded_field("MODE 9600", kInitStringWidth);
    record.direct.baud_index = 2;
    record.direct.port = 2;
    record.modem.init_choice = 3;
    record.modem.init_file_name = padded_field("MODEM.INI", kInitFileNameWidth);
    record.modem.baud_index = 3;
    record.modem.port = 2;
    record.dial_method = 2;
    record.phone_prefix = padded_field("9,", kPhoneTextWidth);
    record.phone_number = padded_field("555-0123", kPhoneTextWidth);
    return record;
  }
  fs::path dir_;
};

TEST_F(ConfigFileTest, DefaultRecordFieldByField) {
  const auto bytes = encode_config(default_config());
  const ByteView view{std::span<const std::uint8_t>(bytes)};
  EXPECT_EQ(view.le16(0), 1);    // direct initialization: None
  EXPECT_EQ(view.le16(142), 4);  // direct baud 9600
  EXPECT_EQ(view.le16(144), 1);  // COM1
  EXPECT_EQ(view.le16(146), 2);  // modem initialization: String
  EXPECT_EQ(view.le16(288), 1);  // modem baud 1200
  EXPECT_EQ(view.le16(290), 1);  // COM1
  EXPECT_EQ(view.le16(292), 1);  // Tone
  // Offset 148 starts the 128-byte modem string: 3 letters and 125 spaces. A text that is set is
  // filled with spaces, while the unset texts below are all NUL bytes.
  EXPECT_EQ(view.text(148, 128), "ATZ" + std::string(125, ' '));
  // The pairs are offset and width. The last one, 294 with 128 bytes, spans both 64-byte phone
  // texts, prefix at 294 and number at 358, and ends at 422, the size of the record.
  for (auto [offset, width] :
       {std::pair<std::size_t, std::size_t>{2, 128}, {130, 12}, {276, 12}, {294, 128}}) {
    EXPECT_EQ(view.text(offset, width), std::string(width, '\0')) << offset;
  }
}

TEST_F(ConfigFileTest, FirstStartCreatesTheDefaultFile) {
  const ConfigLoad load = load_config(dir_);
  EXPECT_TRUE(load.created);
  EXPECT_TRUE(load.file_status.ok());
  EXPECT_EQ(load.record, default_config());
  const auto bytes = read_file();
  ASSERT_EQ(bytes.size(), 422u);
  EXPECT_EQ(ByteView(bytes).text(148, 128), "ATZ" + std::string(125, ' '));
  // Byte 147 is the high byte of the modem choice at 146, which is 0 for the value 2. Byte 276 is
  // the first of the unset modem file name.
  EXPECT_EQ(bytes[147], 0);
  EXPECT_EQ(bytes[276], 0);
}

TEST_F(ConfigFileTest, SavedRecordReadsBackUnchanged) {
  ASSERT_TRUE(save_config(dir_, edited_record()).ok());
  const ConfigLoad load = load_config(dir_);
  EXPECT_FALSE(load.created);
  EXPECT_EQ(load.record, edited_record());
  const auto bytes = read_file();
  ASSERT_EQ(bytes.size(), 422u);
  EXPECT_EQ(ByteView(bytes).le16(292), 2);
  // The phone number starts 64 bytes after the prefix: 294 + 64 = 358.
  EXPECT_EQ(ByteView(bytes).text(358, 8), "555-0123");
}

// A Save that cannot be completed (here: the work file beside it cannot be made) leaves the
// old settings whole; the file is never emptied first.
TEST_F(ConfigFileTest, AFailedSaveKeepsTheOldFile) {
  ASSERT_TRUE(save_config(dir_, edited_record()).ok());
  const auto saved = read_file();
  // A directory under the work file's name stops a file from being created there, so the save
  // fails before the settings file is touched.
  fs::create_directory(dir_ / "433QVR.$$$");
  EXPECT_FALSE(save_config(dir_, default_config()).ok());
  // Comparing raw bytes as well as the loaded record also catches a rewrite that would happen to
  // decode to the same settings.
  EXPECT_EQ(read_file(), saved);
  EXPECT_EQ(load_config(dir_).record, edited_record());
}

TEST_F(ConfigFileTest, ShortFileKeepsDefaultsForFieldsItDoesNotHold) {
  const auto full = encode_config(edited_record());
  // The modem string covers bytes 148 to 275, so 200 bytes hold just its first 52. Fields that end
  // before the cut are kept, a field cut in two counts as absent, and so do those after it.
  write_file({full.begin(), full.begin() + 200});  // ends inside the modem string
  const ConfigLoad load = load_config(dir_);
  EXPECT_FALSE(load.created);
  EXPECT_EQ(load.record.direct, edited_record().direct);
  EXPECT_EQ(load.record.modem.init_choice, 3);  // offset 146, present
  EXPECT_EQ(load.record.modem.init_string, default_config().modem.init_string);  // cut: default
  EXPECT_EQ(load.record.modem.baud_index, 1);
  EXPECT_EQ(load.record.phone_number, default_config().phone_number);
  EXPECT_EQ(read_file().size(), 200u);  // reading never rewrites the file

  // An empty file is not the same as a missing one: it loads as defaults but is left at 0 bytes,
  // where a missing file would be created.
  write_file({});
  EXPECT_EQ(load_config(dir_).record, default_config());
  EXPECT_EQ(read_file().size(), 0u);
}

TEST_F(ConfigFileTest, LongFileReadsTheRecordAndSaveCutsIt) {
  const auto full = encode_config(edited_record());
  // The 178 bytes after the record are filled with 0xEE so that they differ from real settings.
  // Loading ignores them and leaves them in place; the next save writes 422 bytes and they are
  // gone.
  std::vector<std::uint8_t> bytes(600, 0xEE);
  std::copy(full.begin(), full.end(), bytes.begin());
  write_file(bytes);
  EXPECT_EQ(load_config(dir_).record, edited_record());
  EXPECT_EQ(read_file().size(), 600u);
  ASSERT_TRUE(save_config(dir_, default_config()).ok());
  EXPECT_EQ(read_file().size(), 422u);
}

TEST_F(ConfigFileTest, ChoicesOutsideTheirValuesTakeDefaults) {
  auto bytes = encode_config(edited_record());
  // Each patched field is judged by itself. The edited direct choice 2, baud 2, modem port 2 and
  // dial method 2 are overwritten with values out of range, and the load must give the defaults 1,
  // 4, 1 and 1 without disturbing their neighbours.
  put_le16(bytes, 0, 0);         // direct choice 0
  put_le16(bytes, 142, 7);       // direct baud index 7
  put_le16(bytes, 290, 0xFFFF);  // modem port -1
  put_le16(bytes, 292, 3);       // dial method 3
  write_file({bytes.begin(), bytes.end()});
  const ConfigRecord record = load_config(dir_).record;
  EXPECT_EQ(record.direct.init_choice, 1);
  EXPECT_EQ(record.direct.baud_index, 4);
  EXPECT_EQ(record.modem.port, 1);
  EXPECT_EQ(record.dial_method, 1);
  EXPECT_EQ(record.modem.baud_index, 3);  // valid fields are kept
  EXPECT_EQ(record.direct.init_string, edited_record().direct.init_string);
}

TEST_F(ConfigFileTest, UnreadableFileIsReportedAndNotReplaced) {
  fs::create_directory(file());  // something that exists under the name but is no file
  const ConfigLoad load = load_config(dir_);
  EXPECT_FALSE(load.created);
  // The failure is reported through file_status while the record still holds usable defaults, so a
  // caller can go on. Reporting created here would mean that the existing entry had been replaced.
  EXPECT_FALSE(load.file_status.ok());
  EXPECT_EQ(load.record, default_config());
  EXPECT_TRUE(fs::is_directory(file()));
}

TEST(ConfigFields, TextsAndBaudRates) {
  // padded_field both fills and cuts to the width. field_text goes the other way: it ends at the
  // first NUL and drops trailing spaces, so a field of 12 NULs is an empty text.
  EXPECT_EQ(padded_field("ATZ", 5), "ATZ  ");
  EXPECT_EQ(padded_field("ABCDEFG", 3), "ABC");
  EXPECT_EQ(field_text(std::string(12, '\0')), "");
  EXPECT_EQ(field_text("MODEM.INI   "), "MODEM.INI");
  EXPECT_EQ(field_text(std::string("AB\0CD", 5)), "AB");
  // Baud indexes count from 1, and index 0 gives the rate 0 instead of reading a table entry.
  EXPECT_EQ(baud_rate(1), 1200);
  EXPECT_EQ(baud_rate(4), 9600);
  EXPECT_EQ(baud_rate(0), 0);
}

}  // namespace
}  // namespace qvr::shell
