/*
 * Checks the transfer file header in both directions: built bytes against literal offsets, then
 * parsing of a built header with and without data behind it. Because the offsets are written out
 * as numbers, a field moved in the implementation fails here even when building and parsing still
 * agree with each other.
 */
#include "common/analyzer/transfer_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace qvr::analyzer {
namespace {

TEST(TransferFile, HeaderIsLaidOutFieldByField) {
  auto header = build_transfer_header({"E300", "0312", "03/15/94", "14:05:09"});
  ByteView v{std::span<const std::uint8_t>(header)};
  EXPECT_EQ(v.text(0, 62), kTransferWarning);
  EXPECT_EQ(v.u8(62), '\r');
  EXPECT_EQ(v.u8(63), '\n');
  EXPECT_EQ(v.u8(64), 0x1A);
  EXPECT_EQ(v.text(65, 4), "E300");
  EXPECT_EQ(v.text(69, 4), "0312");
  EXPECT_EQ(v.text(73, 8), "03/15/94");
  EXPECT_EQ(v.text(81, 8), "14:05:09");
  for (std::size_t i = 89; i < 256; ++i) ASSERT_EQ(v.u8(i), 0) << i;
}

TEST(TransferFile, ReadsBackWhatWasWrittenWithTheDataArea) {
  auto header = build_transfer_header({"E300", "0312", "03/15/94", "14:05:09"});
  std::vector<std::uint8_t> file(header.begin(), header.end());
  file.insert(file.end(), {0xAB, 0xCD, 0xEF});
  Result<TransferFile> parsed = TransferFile::parse(file);
  // ASSERT ends the test on a failed parse, before the lines below reach into the result.
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->header.first_version, "E300");
  EXPECT_EQ(parsed->header.second_version, "0312");
  EXPECT_EQ(parsed->header.date_time_text(), "03/15/9414:05:09");
  ASSERT_EQ(parsed->data_area.size(), 3u);
  EXPECT_EQ(parsed->data_area.data(), file.data() + 256);  // a view, not a copy
}

TEST(TransferFile, ShortFieldsArePaddedAndLongOnesCut) {
  auto header = build_transfer_header({"E3", "031234", "1/2/94", "1:02:03 PM"});
  ByteView v{std::span<const std::uint8_t>(header)};
  EXPECT_EQ(v.text(65, 4), "E3  ");
  EXPECT_EQ(v.text(69, 4), "0312");
  EXPECT_EQ(v.text(73, 8), "1/2/94  ");
  EXPECT_EQ(v.text(81, 8), "1:02:03 ");
  // The ten-character time was cut at offset 89, so its last two characters did not spill into the
  // zero bytes.
  EXPECT_EQ(v.u8(89), 0);
}

TEST(TransferFile, RefusesFilesThatAreNotTransferFiles) {
  auto header = build_transfer_header({"E300", "0312", "03/15/94", "14:05:09"});
  std::vector<std::uint8_t> good(header.begin(), header.end());

  std::vector<std::uint8_t> short_file(good.begin(), good.begin() + 255);
  EXPECT_FALSE(TransferFile::parse(short_file).ok());
  // First and last byte of the warning text, then CR, LF and the end mark; XOR with 0x20 always
  // changes the byte, so each case breaks a single fixed byte.
  for (std::size_t damaged : {0u, 61u, 62u, 63u, 64u}) {
    std::vector<std::uint8_t> bad = good;
    bad[damaged] ^= 0x20;
    EXPECT_FALSE(TransferFile::parse(bad).ok()) << damaged;
  }
  Result<TransferFile> exact = TransferFile::parse(good);
  ASSERT_TRUE(exact.ok());
  EXPECT_TRUE(exact->data_area.empty());
}

}  // namespace
}  // namespace qvr::analyzer
