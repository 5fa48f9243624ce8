/*
 * Pins the byte layout of the list file, the rules for judging a file image, and the place a new
 * entry gets. The layout tests use literal offsets rather than the constants of the code, so a
 * shifted field shows up even if writing and reading shift together. The tests for bad files start
 * from one good image and spoil a single thing in a copy of it. Everything runs on byte vectors in
 * memory, so no test depends on another or on the disk.
 */
#include "main/database/location_list_file.h"

#include <gtest/gtest.h>

namespace qvr::database {
namespace {

TEST(LocationListFile, HeaderBytes) {
  const auto header = encode_list_header(3, 12);
  const ByteView v(header);
  EXPECT_EQ(v.text(0, 39), std::string(26, ' ') + "W A R N I N G");
  EXPECT_EQ(v.text(39, 4), "\r\n\r\n");
  EXPECT_EQ(v.text(43, 66), "If  you  are  looking at this file in your text  editor  or  word\r");
  EXPECT_EQ(v.text(178, 23), "will become unusable.\r\n");  // the text ends at 201
  EXPECT_EQ(v.text(201, 58), std::string(58, ' '));
  EXPECT_EQ(v.u8(259), 0x1A);
  EXPECT_EQ(v.le16(260), 0xB200);
  EXPECT_EQ(v.le_f32(262), 3.0f);
  EXPECT_EQ(v.le_f32(266), 12.0f);
  // Offset 109 is the line feed that ends the line before, hence 69 bytes for a line of 68.
  EXPECT_NE(v.text(109, 69).find("VELMORA  data files \r\n"), std::string::npos);
}

TEST(LocationListFile, EntryBytesAndRoundTrip) {
  const LocationEntry entry = LocationEntry::make("Plant B", "07/04/94", "13:45:10", 321, "0007");
  const auto record = entry.encode();
  const ByteView v(record);
  EXPECT_EQ(v.text(0, 42), "Plant B" + std::string(35, ' '));
  EXPECT_EQ(v.text(42, 16), "07/04/9413:45:10");
  EXPECT_EQ(v.le16(58), 321);
  EXPECT_EQ(v.text(60, 4), "    ");
  EXPECT_EQ(v.u8(64), 0x18);
  EXPECT_EQ(v.u8(65), 0x00);
  EXPECT_EQ(v.le16(66), 0xB200);
  EXPECT_EQ(v.text(68, 198), std::string(198, ' '));
  EXPECT_EQ(v.text(266, 4), "0007");
  EXPECT_EQ(LocationEntry::decode(v), entry);
  EXPECT_EQ(entry.list_line(), "Plant B" + std::string(35, ' ') + " 07/04/94 13:45:10");

  LocationList list;
  list.next_site_number = 8;
  // "Plant B" stands before "Other" on purpose: encode has to keep the given order and not sort.
  // The -2 checks that the sign survives the 16-bit field.
  list.entries = {entry, LocationEntry::make("Other", "01/02/95", "00:00:01", -2, "0003")};
  const auto bytes = list.encode();
  ASSERT_EQ(bytes.size(), 3 * kListRecordSize);
  const ListFileRead read = decode_location_list(bytes);
  ASSERT_EQ(read.state, ListFileState::valid);
  EXPECT_EQ(read.list.next_site_number, 8);
  EXPECT_EQ(read.list.entries, list.entries);
}

TEST(LocationListFile, AbsentDamagedAndShortFiles) {
  LocationList list;
  list.entries = {LocationEntry::make("A", "01/01/94", "00:00:00", 1, "0001"),
                  LocationEntry::make("B", "01/01/94", "00:00:00", 1, "0002")};
  const auto good = list.encode();

  auto no_mark = good;
  no_mark[259] = 0;
  EXPECT_EQ(decode_location_list(no_mark).state, ListFileState::absent);
  // Every byte is the mark, but 100 bytes are less than one record, so the size alone decides.
  EXPECT_EQ(decode_location_list(std::vector<std::uint8_t>(100, 0x1A)).state,
            ListFileState::absent);

  // One value for each way a count can fail: below 1, negative, not whole, and not a number.
  for (float count : {0.0f, -1.0f, 2.5f, std::numeric_limits<float>::quiet_NaN()}) {
    auto bad = good;
    put_le_f32(bad, 262, count);
    EXPECT_EQ(decode_location_list(bad).state, ListFileState::damaged) << count;
  }
  // A file cut inside its last entry keeps the whole entries before it.
  auto cut = good;
  // 810 - 10 = 800 bytes, which is 2 whole records: the header and the first entry, although the
  // count still says 3.
  cut.resize(cut.size() - 10);
  const ListFileRead read = decode_location_list(cut);
  ASSERT_EQ(read.state, ListFileState::valid);
  EXPECT_EQ(read.list.entries.size(), 1u);
  // Records beyond the count are not part of the list.
  auto stale = good;
  // The count includes the header, so 2 leaves one entry.
  put_le_f32(stale, 262, 2.0f);
  EXPECT_EQ(decode_location_list(stale).list.entries.size(), 1u);
  // A next site number that is no site number reads as 1.
  auto bad_next = good;
  // 12345 is a whole number but above 9999; the list itself still reads as valid.
  put_le_f32(bad_next, 266, 12345.0f);
  EXPECT_EQ(decode_location_list(bad_next).list.next_site_number, 1);
}

TEST(LocationListFile, SortedInsertionIgnoresCaseAndOrdersByDateAndTime) {
  LocationList list;
  list.insert_sorted(LocationEntry::make("Plant B", "03/01/94", "10:00:00", 1, "0001"));
  list.insert_sorted(LocationEntry::make("plant a", "03/02/94", "10:00:00", 1, "0002"));
  list.insert_sorted(LocationEntry::make("Plant A", "03/02/94", "11:00:00", 1, "0003"));
  // The key puts the year first: a 93 entry sorts before the 94 ones of the same name.
  list.insert_sorted(LocationEntry::make("PLANT A", "12/31/93", "23:00:00", 1, "0004"));
  std::vector<std::string> sites;
  for (const auto& e : list.entries) sites.push_back(e.site_id);
  // Upper-cased, the first three keys share the name PLANT A and are ordered by year 93 before 94,
  // then by 10:00 before 11:00; PLANT B follows.
  EXPECT_EQ(sites, (std::vector<std::string>{"0004", "0002", "0003", "0001"}));
}

TEST(LocationListFile, InsertionAfterARenameLeavesTheUnsortedEntryAlone) {
  LocationList list;
  list.entries = {LocationEntry::make("Zulu", "01/01/94", "00:00:00", 1, "0001"),  // renamed
                  LocationEntry::make("Bravo", "01/01/94", "00:00:00", 1, "0002"),
                  LocationEntry::make("Delta", "01/01/94", "00:00:00", 1, "0003")};
  // Delta is not lower than Charlie and moves down; Bravo is lower and ends the scan, giving place
  // 2. Zulu is never compared.
  EXPECT_EQ(list.insert_sorted(LocationEntry::make("Charlie", "01/01/94", "00:00:00", 1, "0004")),
            2u);
  // Scanning from the end finds no entry lower than Alpha, so it goes first, before Zulu.
  EXPECT_EQ(list.insert_sorted(LocationEntry::make("Alpha", "01/01/94", "00:00:00", 1, "0005")),
            0u);
}

}  // namespace
}  // namespace qvr::database
