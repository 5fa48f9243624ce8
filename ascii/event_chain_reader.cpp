/*
 * Walks linked records by address, one per next() call, and checks link, length and event number
 * before handing a record out. address_ names the record to read next and moves on only after the
 * checks pass, so a call after a failure tries the same record again.
 */
#include "ascii/event_chain_reader.h"

#include <algorithm>

#include "common/analyzer/encodings.h"

namespace qvr::ascii {

EventChainReader::EventChainReader(ByteSource& source, std::uint64_t area_offset,
                                   unsigned event_count)
    : source_(source),
      area_offset_(area_offset),
      event_count_(event_count),
      address_(analyzer::kFirstRecordAddress) {}

ChainStep EventChainReader::next() {
  if (address_ == 0) return ChainStep::end;
  // The first record of a transfer file lies at 256 + 500h = 1536. Accepted links only grow, so
  // the subtraction cannot wrap.
  const std::uint64_t at = area_offset_ + (address_ - analyzer::kDataAreaBaseAddress);
  std::uint8_t link_bytes[4];
  const auto got_link = source_.read_at(at + 4, link_bytes);
  if (!got_link) return ChainStep::read_failed;
  // A link the bytes do not hold: the chain was cut short.
  if (*got_link < sizeof link_bytes) return ChainStep::corrupted;
  const std::uint32_t link = ByteView(std::span<const std::uint8_t>(link_bytes)).be32(0);
  if (link != 0 && (link < kLowestLink || link > kHighestLink || link <= address_))
    return ChainStep::corrupted;

  // Cannot wrap either: the link was read in full, so at least 8 bytes remain from at.
  const std::uint64_t available = source_.size() - at;
  std::uint64_t length = link != 0 ? link - address_ : kLastRecordBytes;
  if (link == 0) {
    length = std::min(length, available);
  } else if (length > available) {
    return ChainStep::corrupted;
  }
  buffer_.resize(static_cast<std::size_t>(length));
  const auto got = source_.read_at(at, buffer_);
  if (!got || *got < buffer_.size()) return ChainStep::read_failed;

  const unsigned number = record().be16(0);
  // With an event count of 5 and 3 processed, numbers 2 and 6 are damage while 3 passes.
  if (number < processed_ || (number > event_count_ && number < kUncountedEventNumbers)) {
    return ChainStep::corrupted;
  }
  if (number < kUncountedEventNumbers && processed_ < event_count_) ++processed_;
  event_number_ = number;
  record_address_ = address_;
  address_ = link;
  return ChainStep::record;
}

}  // namespace qvr::ascii
