// The record loop's walk along the event chain of a data area, with the checks that tell a
// damaged chain from a good one.
//
// The chain starts at analyzer address 00500600h; the data-area offset of an address is the
// address - 00500100h. Each record's link (bytes 4-7) is the address of the next record, 0
// in the last one. A record runs from its address to its link; the last one is taken as
// 10082h bytes, or up to the end of the bytes when less remains.
//
// A link is damage when it lies outside 00500000h ... 00580000h, when it does not lie past
// its own record (the walk could never end), or when the record it closes runs past the end
// of the bytes. An event number is damage when it is below the count of events processed so
// far, or above the analyzer's event count and below 10000.
#pragma once

#include <cstdint>
#include <vector>

#include "ascii/byte_source.h"
#include "common/byte_order.h"

namespace qvr::ascii {

inline constexpr std::uint32_t kLowestLink = 0x00500000;
inline constexpr std::uint32_t kHighestLink = 0x00580000;
inline constexpr std::uint32_t kLastRecordBytes = 0x10082;
// Event numbers from here on are not counted events (the analyzer's own records).
inline constexpr unsigned kUncountedEventNumbers = 10000;

enum class ChainStep { record, end, corrupted, read_failed };

class EventChainReader {
 public:
  // source holds the data area from byte area_offset on (256 in a transfer file, 0 in a
  // diskette's image file); event_count is the analyzer's event counter.
  EventChainReader(ByteSource& source, std::uint64_t area_offset, unsigned event_count);

  // Reads the next record: record (record() holds its bytes), end of the chain, damage, or
  // a read of the source that failed.
  ChainStep next();

  // The last record read, whole; valid until the next call of next().
  ByteView record() const { return ByteView(std::span<const std::uint8_t>(buffer_)); }
  unsigned event_number() const { return event_number_; }
  std::uint32_t address() const { return record_address_; }
  // Events counted so far (numbers below 10000), never more than the event count.
  unsigned processed() const { return processed_; }
  unsigned event_count() const { return event_count_; }

 private:
  ByteSource& source_;
  std::uint64_t area_offset_;
  unsigned event_count_;
  std::uint32_t address_;
  std::uint32_t record_address_ = 0;
  unsigned event_number_ = 0;
  unsigned processed_ = 0;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace qvr::ascii
