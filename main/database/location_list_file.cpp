/*
 * Turns the location list into the bytes of its file and back, and places new entries in key
 * order. Encoding writes a header whose count is taken from the entries, then the entries in the
 * order they stand. Decoding checks the validity mark, then the count, and only then reads
 * entries, so callers have to look at the state before they use the list. Nothing here opens a
 * file: whole images come in and go out. Texts are kept blank-padded to full width in memory too,
 * which the fixed offsets, the sort key and comparison for equality rely on.
 */
#include "main/database/location_list_file.h"

#include <algorithm>
#include <cmath>

namespace qvr::database {

namespace {

// Each entry field starts where the one before it ends: 42 + 8 = 50, 50 + 8 = 58, and so on up to
// 266 + 4 = 270, the record size.
constexpr std::size_t kNameOffset = 0;
constexpr std::size_t kDateOffset = 42;
constexpr std::size_t kTimeOffset = 50;
constexpr std::size_t kLastEventOffset = 58;
constexpr std::size_t kBlanks1Offset = 60;
constexpr std::size_t kEntryMarkOffset = 64;
constexpr std::size_t kEntryTagOffset = 66;
constexpr std::size_t kBlanks2Offset = 68;
constexpr std::size_t kBlanks2Width = 198;
constexpr std::size_t kSiteIdOffset = 266;

constexpr std::size_t kHeaderTagOffset = 260;
constexpr std::size_t kRecordCountOffset = 262;
constexpr std::size_t kNextSiteOffset = 266;
constexpr std::uint8_t kValidityMark = 0x1A;

// The warning that opens the list file, 201 bytes, blank-padded to 259 in the header.
std::string header_warning() {
  // The spacing is part of the format: the pieces are 43, 67, 68 and 23 bytes long, 201 together.
  std::string text(26, ' ');
  text += "W A R N I N G\r\n\r\n";
  text += "If  you  are  looking at this file in your text  editor  or  word\r\n";
  text += "processor,  EXIT NOW WITHOUT SAVING  or your  VELMORA  data files \r\n";
  text += "will become unusable.\r\n";
  return text;
}

// Changes only a to z, so the result does not depend on the locale and other bytes keep their
// value.
std::string upper_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string fit(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace

LocationEntry LocationEntry::make(std::string_view name, std::string_view date,
                                  std::string_view time, int last_event_number,
                                  std::string_view site_id) {
  LocationEntry entry;
  entry.name = fit(name, kLocationNameWidth);
  entry.date = fit(date, 8);
  entry.time = fit(time, 8);
  entry.last_event_number = last_event_number;
  entry.site_id = fit(site_id, 4);
  return entry;
}

std::string LocationEntry::sort_key() const {
  // fit makes the date 8 characters long, so the cuts below stay in range. "07/04/94" becomes "94"
  // + "07/04/"; with two year digits, 00 sorts before 99.
  const std::string padded_date = fit(date, 8);
  return upper_ascii(fit(name, kLocationNameWidth) + padded_date.substr(6, 2) +
                     padded_date.substr(0, 6) + fit(time, 8));
}

std::string LocationEntry::trimmed_name() const {
  // A name of blanks only gives an empty string.
  const auto end = name.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

std::string LocationEntry::list_line() const {
  return fit(name, kLocationNameWidth) + " " + fit(date, 8) + " " + fit(time, 8);
}

std::array<std::uint8_t, kListRecordSize> LocationEntry::encode() const {
  std::array<std::uint8_t, kListRecordSize> out{};
  std::span<std::uint8_t> bytes(out);
  put_text(bytes, kNameOffset, kLocationNameWidth, name);
  put_text(bytes, kDateOffset, 8, date);
  put_text(bytes, kTimeOffset, 8, time);
  // The cast keeps the low 16 bits: -2 is stored as FFFEh and decode reads it back signed as -2.
  put_le16(bytes, kLastEventOffset, static_cast<std::uint16_t>(last_event_number));
  put_text(bytes, kBlanks1Offset, 4, "");
  out[kEntryMarkOffset] = 0x18;
  out[kEntryMarkOffset + 1] = 0x00;
  put_le16(bytes, kEntryTagOffset, kFormatTag);
  put_text(bytes, kBlanks2Offset, kBlanks2Width, "");
  put_text(bytes, kSiteIdOffset, 4, site_id);
  return out;
}

LocationEntry LocationEntry::decode(ByteView record) {
  LocationEntry entry;
  auto text = [&](std::size_t offset, std::size_t width) {
    std::string t = record.text(offset, width);
    // A text cut short by the end of the record is filled up again, so the widths hold for it as
    // well.
    t.resize(width, ' ');
    return t;
  };
  entry.name = text(kNameOffset, kLocationNameWidth);
  entry.date = text(kDateOffset, 8);
  entry.time = text(kTimeOffset, 8);
  entry.last_event_number = record.le16s(kLastEventOffset);
  entry.site_id = text(kSiteIdOffset, 4);
  return entry;
}

std::optional<std::size_t> LocationList::find_site(std::string_view site_id) const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].site_id == site_id) return i;
  }
  return std::nullopt;
}

std::size_t LocationList::insert_sorted(LocationEntry entry) {
  // Taken before the entry is moved into the vector. An equal key counts as not lower, so the new
  // entry lands ahead of those with the same key.
  const std::string key = entry.sort_key();
  std::size_t place = entries.size();
  while (place > 0 && !(entries[place - 1].sort_key() < key)) --place;
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(place), std::move(entry));
  return place;
}

std::array<std::uint8_t, kListRecordSize> encode_list_header(std::size_t record_count,
                                                             int next_site_number) {
  std::array<std::uint8_t, kListRecordSize> out{};
  std::span<std::uint8_t> bytes(out);
  put_text(bytes, 0, kListValidityMarkOffset, header_warning());
  out[kListValidityMarkOffset] = kValidityMark;
  put_le16(bytes, kHeaderTagOffset, kFormatTag);
  put_le_f32(bytes, kRecordCountOffset, static_cast<float>(record_count));
  put_le_f32(bytes, kNextSiteOffset, static_cast<float>(next_site_number));
  return out;
}

std::vector<std::uint8_t> LocationList::encode() const {
  std::vector<std::uint8_t> out;
  out.reserve(record_count() * kListRecordSize);
  const auto header = encode_list_header(record_count(), next_site_number);
  out.insert(out.end(), header.begin(), header.end());
  for (const auto& entry : entries) {
    const auto record = entry.encode();
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

ListFileRead decode_location_list(ByteView file) {
  ListFileRead result;
  // The size test comes first, so the mark is only read from a file that holds a whole header.
  if (!file.has(0, kListRecordSize) || file.u8(kListValidityMarkOffset) != kValidityMark) {
    result.state = ListFileState::absent;
    return result;
  }
  const float count = file.le_f32(kRecordCountOffset);
  // The header counts itself, so 1 is the lowest count; a 0 let through would make record_count -
  // 1 below wrap around.
  if (!std::isfinite(count) || count < 1.0f || count != std::floor(count)) {
    result.state = ListFileState::damaged;
    result.problem = "its record count is not a number of records";
    return result;
  }
  // The division drops a partial last record: 800 bytes hold 2 records. The result is at least 1,
  // since the header was found whole.
  const std::size_t records_in_file = file.size() / kListRecordSize;
  // Counts above 1e9 are not cast, because converting a float too large for the integer type is
  // undefined.
  const std::size_t record_count =
      std::min(records_in_file, count > 1e9f ? records_in_file : static_cast<std::size_t>(count));

  const float next = file.le_f32(kNextSiteOffset);
  if (std::isfinite(next) && next >= 0.0f && next < 10000.0f && next == std::floor(next)) {
    result.list.next_site_number = static_cast<int>(next);
  } else {
    result.list.next_site_number = 1;
  }
  result.list.entries.reserve(record_count - 1);
  for (std::size_t n = 1; n < record_count; ++n) {
    result.list.entries.push_back(
        LocationEntry::decode(file.sub(n * kListRecordSize, kListRecordSize)));
  }
  result.state = ListFileState::valid;
  return result;
}

}  // namespace qvr::database
