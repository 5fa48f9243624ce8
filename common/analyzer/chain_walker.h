// Walking the chain of event records of a data area.
//
// The chain starts at offset 1280. A record's length is its link (or, for the last record, the
// end address) minus its own address; a link of 0 ends the chain. Every link and length is
// checked against the bytes at hand before it is used: the walk stops with an error at the
// first record whose link leaves the data, does not move forward, or whose length cannot hold
// its header and body. Links must strictly increase, so a damaged chain cannot loop. Event
// numbers below 10000 must not fall back nor exceed the analyzer's event count: a record that
// breaks this is damage too (typically zero bytes where the rest of the memory should be).
//
// Records are views into the data area; walking copies nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/analyzer/data_area.h"
#include "common/analyzer/event_record.h"
#include "common/result.h"

namespace qvr::analyzer {

// Where and why a walk stopped early.
struct ChainError {
  std::uint32_t address = 0;  // analyzer address of the record that could not be taken
  std::size_t offset = 0;     // its data-area offset
  int good_records = 0;       // records taken before it
  std::string message;        // readable; names the record and the fault
};

class ChainWalker {
 public:
  // Walks area. The image behind it must outlive the walker and the records it returns.
  explicit ChainWalker(const DataArea& area);

  // The next record, or nullopt at the end of the chain or at damage; after nullopt, error()
  // tells which. Once it has returned nullopt it keeps doing so.
  std::optional<EventRecord> next();

  bool done() const { return done_; }
  // The damage that ended the walk; nullopt while walking and after a clean end.
  const std::optional<ChainError>& error() const { return error_; }
  // error() as a Status: success unless the walk stopped at damage.
  Status status() const;
  int records_taken() const { return taken_; }

 private:
  void fail(std::string message);

  ByteView bytes_;
  std::uint32_t end_address_ = 0;
  int event_count_ = 0;
  std::uint32_t address_ = 0;  // address of the next record; 0 once the chain has ended
  int taken_ = 0;
  int last_number_ = 0;  // the last event number below 10000 taken
  bool done_ = false;
  std::optional<ChainError> error_;
};

// The result of walking a whole chain: the good records in chain order, and the damage that
// stopped the walk, if any.
struct ChainWalk {
  std::vector<EventRecord> records;
  std::optional<ChainError> error;
  bool ok() const { return !error.has_value(); }
};

// Walks the whole chain of area.
ChainWalk walk_chain(const DataArea& area);

}  // namespace qvr::analyzer
