#include "common/analyzer/chain_walker.h"

#include "common/analyzer/encodings.h"

namespace qvr::analyzer {

namespace {
constexpr std::size_t kLinkOffset = 4;
// Event numbers from here on are the analyzer's own records, outside its event counter.
constexpr int kFirstUncountedEventNumber = 10000;
}  // namespace

ChainWalker::ChainWalker(const DataArea& area)
    : bytes_(area.bytes()),
      end_address_(area.end_address()),
      event_count_(area.event_count()),
      address_(kFirstRecordAddress) {
  // An analyzer with no events ends its memory where the first record would start.
  if (end_address_ == kFirstRecordAddress) {
    address_ = 0;
    done_ = true;
  }
}

void ChainWalker::fail(std::string message) {
  ChainError e;
  e.address = address_;
  e.offset = address_ - kDataAreaBaseAddress;
  e.good_records = taken_;
  e.message = std::move(message);
  error_ = std::move(e);
  done_ = true;
}

Status ChainWalker::status() const {
  if (error_) return make_error(error_->message);
  return Status::success();
}

std::optional<EventRecord> ChainWalker::next() {
  if (done_) return std::nullopt;
  // address_ is always inside [first record, end of data) here: the constructor starts at the
  // first record, and every link taken below was checked.
  std::size_t offset = address_ - kDataAreaBaseAddress;
  const std::string where = "Event record at address " + address_text(address_) + " (offset " +
                            std::to_string(offset) + ")";
  if (!bytes_.has(offset, kLinkOffset + 4)) {
    fail(where + " lies past the end of the data (" + std::to_string(bytes_.size()) +
         " bytes): the data is truncated.");
    return std::nullopt;
  }
  std::uint32_t link = bytes_.be32(offset + kLinkOffset);
  std::uint32_t record_end = link;
  if (link == 0) {
    if (end_address_ == 0) {
      fail(where + " is the last record, but the end address is 0.");
      return std::nullopt;
    }
    record_end = end_address_;
    if (record_end <= address_) {
      fail(where + " is the last record, but the end address " + address_text(end_address_) +
           " does not lie past it.");
      return std::nullopt;
    }
    if (record_end - kDataAreaBaseAddress > bytes_.size()) {
      fail(where + " is the last record, but the end address " + address_text(end_address_) +
           " lies past the end of the data (" + std::to_string(bytes_.size()) +
           " bytes): the data is truncated.");
      return std::nullopt;
    }
  } else {
    if (link <= address_) {
      fail(where + " links to " + address_text(link) + ", which does not move forward.");
      return std::nullopt;
    }
    if (link - kDataAreaBaseAddress >= bytes_.size()) {
      fail(where + " links to " + address_text(link) + ", outside the data area (" +
           address_text(kDataAreaBaseAddress) + " to " +
           address_text(offset_to_address(bytes_.size() - 1)) + ").");
      return std::nullopt;
    }
  }
  std::size_t length = record_end - address_;
  Result<EventRecord> record = EventRecord::parse(bytes_.sub(offset, length), address_);
  if (!record) {
    fail(record.error());
    return std::nullopt;
  }
  // The analyzer numbers its events upward and never past its own counter; a record whose
  // number falls back or runs ahead is not one of them. This is how a chain that runs into
  // zero bytes (a memory saved or read only in part) shows: its zero "record" is number 0.
  // Several records may share a number, and numbers from 10000 on are outside the counter.
  const int number = record->number();
  if (number < kFirstUncountedEventNumber) {
    if (number < last_number_) {
      fail(where + " holds event number " + std::to_string(number) + ", after event " +
           std::to_string(last_number_) + ".");
      return std::nullopt;
    }
    if (number > event_count_) {
      fail(where + " holds event number " + std::to_string(number) +
           ", above the analyzer's event count " + std::to_string(event_count_) + ".");
      return std::nullopt;
    }
    last_number_ = number;
  }
  ++taken_;
  if (link == 0) {
    address_ = 0;
    done_ = true;
  } else {
    address_ = link;
  }
  return std::move(record).value();
}

ChainWalk walk_chain(const DataArea& area) {
  ChainWalk walk;
  ChainWalker walker(area);
  while (std::optional<EventRecord> record = walker.next()) walk.records.push_back(*record);
  walk.error = walker.error();
  return walk;
}

}  // namespace qvr::analyzer
