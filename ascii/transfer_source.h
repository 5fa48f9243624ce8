// The head of a transfer file as the converter reads it: the "WARNING" mark at its start,
// then the sensor table and the event count of the data area that begins at byte 256.
#pragma once

#include <optional>

#include "ascii/ascii_writer.h"
#include "ascii/byte_source.h"

namespace qvr::ascii {

struct TransferHead {
  SensorTable sensors;
  unsigned event_count = 0;
};

// nullopt when the bytes do not start with "WARNING" (or cannot be read). A data area too
// short for a field reads that field as zeros.
std::optional<TransferHead> read_transfer_head(ByteSource& source);

}  // namespace qvr::ascii
