/*
 * Checks the help file code from both ends: images are made with build_help_image, opened through
 * HelpFile and judged again by check_help_image. Many tests start from small_image and change a
 * few of its bytes, so that a failure points to the rule that was broken. The check is stricter
 * than show, and some tests pin down pages that show still opens but the check refuses. The
 * HelpFileOnDisk tests work on a real file, and the last test reads the one the build makes. Byte
 * offsets in the code count from 0, one less than the positions of the layout.
 */
#include "main/shell/help_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "main/shell/command_line.h"

namespace qvr::shell {
namespace {

namespace fs = std::filesystem;

// Binary mode matters on Windows, where text mode turns CR LF into LF and stops at 1Ah, and help
// pages contain both. A file that cannot be opened gives an empty vector, which the test of the
// built help file relies on.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

HelpSourcePage page_of(int topic, int lines, int width) {
  HelpSourcePage page{topic, {}};
  for (int i = 1; i <= lines; ++i) {
    std::string line = "line " + std::to_string(i) + " of topic " + std::to_string(topic);
    line.resize(static_cast<std::size_t>(width), '.');
    page.lines.push_back(line);
  }
  return page;
}

// Topics 1 (10 lines of 40 columns), 2 (3 lines of 20) and 19 (1 line of 76); no others.
std::vector<std::uint8_t> small_image() {
  // A page takes two header bytes, its lines with their CR LF, and the end mark: 2 + 10 * 42 + 1 =
  // 423, 2 + 3 * 22 + 1 = 69 and 2 + 78 + 1 = 81 bytes. The pages start at offsets 512, 935 and
  // 1004, and the image is 1085 bytes long.
  const std::vector<HelpSourcePage> pages{page_of(1, 10, 40), page_of(2, 3, 20),
                                          page_of(19, 1, 76)};
  auto image = build_help_image(pages);
  EXPECT_TRUE(image.ok()) << image.error();
  return image.value();
}

// The table holds a 1-based position, high byte first: topic 1 has 02h 01h at offsets 5 and 6,
// which is 513, so its page starts at offset 512. Use it only for topics with a page, since
// position 0 would wrap round to the largest size_t.
std::size_t page_offset(const std::vector<std::uint8_t>& image, int topic) {
  return static_cast<std::size_t>(image[3 * topic + 2] * 256 + image[3 * topic + 3]) - 1;
}

// A view of another kind fails the test but still returns an empty alert, so the caller's
// comparisons never follow a null pointer.
HelpAlert alert_of(const HelpView& view) {
  const auto* alert = std::get_if<HelpAlert>(&view);
  EXPECT_NE(alert, nullptr);
  return alert != nullptr ? *alert : HelpAlert{};
}

TEST(HelpWindow, CentredAboveTheStatusLine) {
  struct Case {
    int lines, width;
    TextArea area;
  };
  // Halves are cut, not rounded: 5 lines of 33 columns give top (24 - 5) / 2 = 9 and left (80 -
  // 33) / 2 + 1 = 24, then bottom 9 + 5 + 1 = 15 and right 24 + 33 - 1 = 56.
  const Case cases[] = {
      {10, 40, {7, 21, 18, 60}},
      {20, 76, {2, 3, 23, 78}},
      {1, 12, {11, 35, 13, 46}},
      {5, 33, {9, 24, 15, 56}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(help_window_area(c.lines, c.width), c.area) << c.lines << "x" << c.width;
}

TEST(HelpFile, ShowsThePageOfATopic) {
  const HelpFile help(small_image());
  const HelpView view = help.show(1);
  ASSERT_TRUE(std::holds_alternative<HelpPage>(view));
  const HelpPage& page = std::get<HelpPage>(view);
  EXPECT_EQ(page.window, (TextArea{7, 21, 18, 60}));
  EXPECT_EQ(page.title, "HELP");
  EXPECT_EQ(page.resume_line, 12);
  EXPECT_EQ(page.resume_column, 3);
  ASSERT_EQ(page.lines.size(), 10u);
  EXPECT_EQ(page.lines[0], page_of(1, 10, 40).lines[0]);  // no CR LF, the next page not reached
  EXPECT_EQ(page.lines[9], page_of(1, 10, 40).lines[9]);

  const HelpView last = help.show(19);
  ASSERT_TRUE(std::holds_alternative<HelpPage>(last));
  EXPECT_EQ(std::get<HelpPage>(last).lines, page_of(19, 1, 76).lines);
}

TEST(HelpFile, TopicsWithoutAPage) {
  const HelpFile help(small_image());
  EXPECT_TRUE(std::holds_alternative<HelpBeep>(help.show(0)));
  for (int topic : {20, 21, 255, -1, 5}) {  // 5 is in the table without a page
    const HelpAlert alert = alert_of(help.show(topic));
    EXPECT_EQ(alert.text, "Help not yet available.") << topic;
    EXPECT_EQ(alert.area, (TextArea{12, 23, 14, 57}));
    EXPECT_FALSE(alert.beep);
    EXPECT_EQ(alert.button, "Press space bar");
  }
}

TEST(HelpFile, DamagedTableOrPageNeverReadsPastTheFile) {
  const std::vector<std::uint8_t> good = small_image();
  const std::size_t p1 = page_offset(good, 1);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // Topic 1's entry lies at offsets 4 to 6. A high byte of FFh makes the position FF01h, or 65281,
  // in a file of 1085 bytes. A position equal to the file size leaves room for the line count but
  // not for the width, and the cut after 30 bytes ends inside the first line. Counts are stored
  // plus 32, so 32 alone means no lines, while 21 lines and 79 columns are each one over the
  // window limits.
  const Case cases[] = {
      {"check byte", [](auto& b) { b[3 * 1 + 1] = 7; }},
      {"position past the end", [](auto& b) { b[3 * 1 + 2] = 0xFF; }},
      {"position at the last byte",
       [](auto& b) { put_be16(b, 3 * 1 + 2, static_cast<std::uint16_t>(b.size())); }},
      {"no end mark", [](auto& b) { b.resize(page_offset(b, 1) + 30); }},
      {"line count below 1", [p1](auto& b) { b[p1] = 32; }},
      {"more lines than the screen holds", [p1](auto& b) { b[p1] = 32 + 21; }},
      {"wider than the screen", [p1](auto& b) { b[p1 + 1] = 32 + 79; }},
      {"file cut inside the table", [](auto& b) { b.resize(4); }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = good;
    c.damage(bytes);
    const HelpFile help(bytes);
    const HelpAlert alert = alert_of(help.show(1));
    EXPECT_EQ(alert.text, "File 433QVR.HLP is damaged.") << c.what;
    EXPECT_EQ(alert.area, (TextArea{12, 20, 14, 60})) << c.what;
    EXPECT_TRUE(alert.beep) << c.what;
    EXPECT_FALSE(check_help_image(ByteView(bytes)).ok()) << c.what;
  }
}

TEST(HelpFile, PageLongerThanItsHeaderIsCutToTheWindow) {
  std::vector<std::uint8_t> bytes = small_image();
  const std::size_t p2 = page_offset(bytes, 2);
  bytes[p2] = 32 + 2;  // claims 2 lines of 10 columns, holds 3 lines of 20
  bytes[p2 + 1] = 32 + 10;
  const HelpPage page = std::get<HelpPage>(HelpFile(bytes).show(2));
  ASSERT_EQ(page.lines.size(), 2u);
  EXPECT_EQ(page.lines[1], page_of(2, 3, 20).lines[1].substr(0, 10));
  EXPECT_EQ(page.window, help_window_area(2, 10));
}

class HelpFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(QVR_BINARY_DIR) / "shell_help_test" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Each test gets a directory named after it, emptied first, so that a file left by an earlier
    // run cannot upset the missing-file test.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  fs::path file() const { return dir_ / "433QVR.HLP"; }
  fs::path dir_;
};

TEST_F(HelpFileOnDisk, LoadChecksTheMark) {
  std::vector<std::uint8_t> bytes = small_image();
  write_bytes(file(), bytes);
  EXPECT_TRUE(HelpFile::load(dir_).ok());

  bytes[0] = 0xC5;  // E30 with bit 7 set
  bytes[1] = 0xB3;
  bytes[2] = 0xB0;
  write_bytes(file(), bytes);
  auto loaded = HelpFile::load(dir_);
  ASSERT_TRUE(loaded.ok());
  EXPECT_TRUE(std::holds_alternative<HelpPage>(loaded->show(1)));

  for (const std::vector<std::uint8_t>& bad :
       {std::vector<std::uint8_t>{'E', '3', '1'}, std::vector<std::uint8_t>{'E', '3'},
        std::vector<std::uint8_t>{}}) {
    write_bytes(file(), bad);
    auto refused = HelpFile::load(dir_);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "File 433QVR.HLP damaged/missing.");
  }
}

TEST_F(HelpFileOnDisk, MissingFileGivesItsAlertAndIsNotCreated) {
  auto loaded = HelpFile::load(dir_);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), help_missing_alert().text);
  EXPECT_EQ(help_missing_alert().area, (TextArea{12, 17, 14, 62}));
  EXPECT_TRUE(help_missing_alert().beep);
  EXPECT_FALSE(store_frequency_field(dir_, " 500").ok());
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(HelpFileOnDisk, DefaultFrequencyWrittenToFileAndMemory) {
  const std::vector<std::uint8_t> original = small_image();
  write_bytes(file(), original);
  auto help = HelpFile::load(dir_);
  ASSERT_TRUE(help.ok());
  EXPECT_EQ(help->default_frequency_tenths(), 600);

  ASSERT_TRUE(help->set_default_frequency(500).ok());
  EXPECT_EQ(help->default_frequency_tenths(), 500);
  std::vector<std::uint8_t> expected = original;
  std::copy_n(" 500", 4, expected.begin() + 508);
  EXPECT_EQ(read_bytes(file()), expected);  // only bytes 509-512 change
  EXPECT_EQ(HelpFile::load(dir_)->default_frequency_tenths(), 500);

  // One tenth outside either limit is refused, and the file still holds 500.
  EXPECT_FALSE(help->set_default_frequency(651).ok());
  EXPECT_FALSE(help->set_default_frequency(449).ok());
  EXPECT_EQ(read_bytes(file()), expected);
}

TEST_F(HelpFileOnDisk, FrequencySwitchStoresItsFieldBeforeTheLoad) {
  write_bytes(file(), small_image());
  // 59.95 Hz is 599.5 tenths and is stored as 599: the fraction is dropped, not rounded. The field
  // is written to the file alone, so this has to come before load, which takes its copy of the
  // file into memory.
  const CommandLine line = parse_command_line("/PDLOAD /F:59.95");
  ASSERT_TRUE(line.frequency_field.has_value());
  ASSERT_TRUE(store_frequency_field(dir_, *line.frequency_field).ok());
  auto help = HelpFile::load(dir_);
  ASSERT_TRUE(help.ok());
  EXPECT_EQ(ByteView(help->bytes()).text(508, 4), " 599");
  EXPECT_EQ(help->default_frequency_tenths(), 599);
  EXPECT_TRUE(check_help_image(ByteView(help->bytes())).ok());

  // A file too short to hold the field is left as it is.
  write_bytes(file(), {'E', '3', '0'});
  EXPECT_FALSE(store_frequency_field(dir_, " 500").ok());
  EXPECT_EQ(read_bytes(file()).size(), 3u);
}

TEST(HelpFrequency, StoredTextReadBack) {
  struct Case {
    const char* field;
    int tenths;
  };
  // Numbers outside the range go to the nearer limit, 449 to 450 and 700 to 650, but a field
  // without a positive number falls back to 600. "-500" therefore gives 600, not 450.
  const Case cases[] = {{" 600", 600}, {" 599", 599}, {" 450", 450}, {" 449", 450},
                        {" 700", 650}, {"abcd", 600}, {"    ", 600}, {"-500", 600}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = small_image();
    std::copy_n(c.field, 4, bytes.begin() + 508);
    EXPECT_EQ(HelpFile(bytes).default_frequency_tenths(), c.tenths) << c.field;
  }
  EXPECT_EQ(HelpFile({'E', '3', '0'}).default_frequency_tenths(), 600);
  EXPECT_EQ(frequency_field_text(600), " 600");
}

TEST(HelpBuilder, LayoutOfTheFile) {
  const std::vector<std::uint8_t> image = small_image();
  EXPECT_TRUE(check_help_image(ByteView(image)).ok());
  EXPECT_EQ(ByteView(image).text(0, 3), "E30");
  EXPECT_EQ(ByteView(image).text(508, 4), " 600");
  for (int n = 1; n <= 19; ++n) EXPECT_EQ(image[3 * n + 1], n);
  EXPECT_EQ(ByteView(image).be16(3 * 3 + 2), 0);  // topic 3 has no page
  const std::size_t p = page_offset(image, 1);
  EXPECT_EQ(p, 512u);
  EXPECT_EQ(image[p], 32 + 10);
  EXPECT_EQ(image[p + 1], 32 + 40);
  // The text starts after the two header bytes, so the first CR is at 512 + 2 + 40 = 554. Ten
  // lines of 42 bytes put the end mark at 934, and topic 2's page follows at 935 without a gap.
  const std::size_t first_line_end = p + 2 + 40;
  EXPECT_EQ(image[first_line_end], '\r');
  EXPECT_EQ(image[first_line_end + 1], '\n');
  EXPECT_EQ(image[p + 2 + 10 * 42], 0x1A);
  EXPECT_EQ(page_offset(image, 2), p + 2 + 10 * 42 + 1);
}

TEST(HelpBuilder, RefusesPagesThatDoNotFit) {
  struct Case {
    const char* what;
    std::vector<HelpSourcePage> pages;
  };
  HelpSourcePage with_cr = page_of(3, 2, 30);
  with_cr.lines[1][4] = '\r';
  // The button starts in column 3 and "< Resume >" is ten characters long, so it ends in column 12
  // and a page of 11 columns is one too narrow.
  const Case cases[] = {
      {"21 lines", {page_of(1, 21, 40)}},
      {"77 columns", {page_of(1, 3, 77)}},
      {"too narrow for Resume", {page_of(1, 3, 11)}},
      {"topic 20", {page_of(20, 3, 40)}},
      {"topic 0", {page_of(0, 3, 40)}},
      {"twice", {page_of(4, 3, 40), page_of(4, 2, 40)}},
      {"no lines", {HelpSourcePage{6, {}}}},
      {"line end inside a line", {with_cr}},
  };
  for (const Case& c : cases) EXPECT_FALSE(build_help_image(c.pages).ok()) << c.what;
  EXPECT_TRUE(build_help_image(std::vector<HelpSourcePage>{page_of(1, 20, 76)}).ok());
}

TEST(HelpBuilder, CheckFindsPagesOverTheFrequencyAndWrongCounts) {
  std::vector<std::uint8_t> image = small_image();
  // Topic 2's page moved to start inside the first 512 bytes, over bytes 509-512.
  std::vector<std::uint8_t> moved = image;
  const std::size_t p2 = page_offset(image, 2);
  const std::size_t length = page_offset(image, 19) - p2;
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(p2), length, moved.begin() + 500);
  put_be16(moved, 3 * 2 + 2, 501);
  // The page now fills offsets 500 to 568 and is whole there, so show opens it. The check refuses
  // it for covering the frequency field at 508 to 511.
  EXPECT_TRUE(std::holds_alternative<HelpPage>(HelpFile(moved).show(2)));
  EXPECT_FALSE(check_help_image(ByteView(moved)).ok());

  std::vector<std::uint8_t> miscounted = image;
  // When showing this page, HelpFile would cut it to two lines without complaint; the check
  // compares the stored count with the three lines present.
  miscounted[p2] = 32 + 2;
  EXPECT_FALSE(check_help_image(ByteView(miscounted)).ok());

  std::vector<std::uint8_t> bad_frequency = image;
  std::copy_n(" 6x0", 4, bad_frequency.begin() + 508);
  EXPECT_FALSE(check_help_image(ByteView(bad_frequency)).ok());
}

TEST(HelpSource, LinesAsTheAuthorSeesThem) {
  auto page = parse_help_source(4, "First line  \r\nSecond\n\n  Indented\n\n\n");
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(page->lines, (std::vector<std::string>{"First line", "Second", "", "  Indented"}));
  EXPECT_FALSE(parse_help_source(4, "A\tB\n").ok());
  EXPECT_FALSE(parse_help_source(4, "caf\xC3\xA9\n").ok());
}

// The help file the build makes from main/shell/help.
TEST(BuiltHelpFile, EveryTopicInUseOpens) {
  const std::vector<std::uint8_t> bytes = read_bytes(fs::path(QVR_BINARY_DIR) / "433QVR.HLP");
  ASSERT_FALSE(bytes.empty()) << "the build makes 433QVR.HLP in the build directory";
  const Status checked = check_help_image(ByteView(bytes));
  EXPECT_TRUE(checked.ok()) << checked.error();
  EXPECT_LE(bytes.size(), 32767u);
  const HelpFile help(bytes);
  EXPECT_EQ(help.default_frequency_tenths(), 600);
  for (int topic : {1, 2, 3, 4, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}) {
    const HelpView view = help.show(topic);
    ASSERT_TRUE(std::holds_alternative<HelpPage>(view)) << topic;
    const HelpPage& page = std::get<HelpPage>(view);
    EXPECT_FALSE(page.lines.empty()) << topic;
    EXPECT_GE(page.window.top_row, 2) << topic;      // the frame stays on the screen
    EXPECT_LE(page.window.bottom_row, 23) << topic;  // and clear of the status line
    EXPECT_GE(page.window.left_column, 2) << topic;
    EXPECT_LE(page.window.right_column, 79) << topic;
  }
  for (int topic : {5, 7, 9})
    EXPECT_EQ(alert_of(help.show(topic)).text, "Help not yet available.") << topic;
}

}  // namespace
}  // namespace qvr::shell
