// The location list file 433DAT\FILELIST.VLM: a header record and one 270-byte entry per
// location, little-endian, texts blank-padded.
//
// Header (record 1): a 259-byte warning text, the validity mark 1Ah at 259, the format tag
// B200h at 260, the record count (single, including the header) at 262 and the next site
// number (single) at 266.
// Entry: name (42), date "mm/dd/yy" (8), time "hh:mm:ss" (8), last event number (int), four
// blanks, 18h, 00h, the format tag, 198 blanks, site ID (4).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_order.h"
#include "common/result.h"

namespace qvr::database {

inline constexpr std::size_t kListRecordSize = 270;
inline constexpr std::size_t kLocationNameWidth = 42;
inline constexpr std::uint16_t kFormatTag = 0xB200;
inline constexpr std::size_t kListValidityMarkOffset = 259;

struct LocationEntry {
  std::string name;           // exactly 42 characters, blank-padded
  std::string date;           // "mm/dd/yy"
  std::string time;           // "hh:mm:ss"
  int last_event_number = 0;  // signed 16-bit
  std::string site_id;        // 4 characters as stored

  // name cut or blank-padded to 42 characters; date and time to 8.
  static LocationEntry make(std::string_view name, std::string_view date, std::string_view time,
                            int last_event_number, std::string_view site_id);

  // The sort key: name + year digits + "mm/dd/" + time, upper-cased so that comparing keys
  // ignores letter case.
  std::string sort_key() const;
  // The name without its padding blanks.
  std::string trimmed_name() const;
  // One line of the Select window: name (42) + " " + date + " " + time.
  std::string list_line() const;

  std::array<std::uint8_t, kListRecordSize> encode() const;
  // Reads a 270-byte record; fields beyond its end read as blanks and zeros.
  static LocationEntry decode(ByteView record);

  bool operator==(const LocationEntry&) const = default;
};

// The whole list in memory: next site number and the entries in file order.
struct LocationList {
  int next_site_number = 1;
  std::vector<LocationEntry> entries;

  // Records in the file including the header.
  std::size_t record_count() const { return entries.size() + 1; }

  // The place of the entry with site_id among entries (0-based), searching only the listed
  // entries; nullopt when none has it.
  std::optional<std::size_t> find_site(std::string_view site_id) const;

  // Inserts entry the way the list has always been kept sorted: scanning from the last entry
  // towards the first, every entry whose key is not lower than the new key moves one place
  // down; the new entry goes right after the first lower one (or first of all). A list that a
  // rename left unsorted therefore stays as it was around the new entry. Returns its place.
  std::size_t insert_sorted(LocationEntry entry);

  std::vector<std::uint8_t> encode() const;
};

// The 270-byte header record for a record count and next site number.
std::array<std::uint8_t, kListRecordSize> encode_list_header(std::size_t record_count,
                                                             int next_site_number);

// Outcome of reading a list file image.
enum class ListFileState {
  valid,    // the list was read
  absent,   // no file, or no validity mark at 259: counts as no list at all
  damaged,  // marked valid but its counts cannot be trusted; never overwritten silently
};

struct ListFileRead {
  ListFileState state = ListFileState::absent;
  LocationList list;
  std::string problem;  // for damaged: what is wrong, for a message
};

// Decodes a list file image. A record count beyond the records the file holds is cut to them
// (a file cut short keeps its whole entries); a count below 1 or not a whole number makes the
// file damaged. A next site number that is not a whole number from 0 to 9999 reads as 1: new
// site IDs skip the numbers in use, so any start is safe.
ListFileRead decode_location_list(ByteView file);

}  // namespace qvr::database
