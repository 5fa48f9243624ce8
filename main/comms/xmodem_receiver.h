// Receiving an XMODEM transfer from the remote: events into the transfer file TEMP.$$$, or
// setups into memory.
//
// The receiver chooses the mode: it offers CRC with "C" three times (3 s each) and then
// checksum with NAK (10 s each), 13 tries for block 1 and 10 for every later block, with a
// long first wait of 965 s for block 2 (the remote prepares its memory meanwhile). The end is
// confirmed: an EOT is answered with NAK and only a second EOT ends the transfer; a cancel
// likewise needs two CAN bytes. The first block carries the transfer's block count and the
// values for the transfer file; into a file, blocks 1 to 3 are not stored.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "main/comms/xmodem_link.h"
#include "main/database/file_store.h"
#include "main/database/location_paths.h"
#include "main/ui/context.h"

namespace qvr::comms {

// How one block reception ended when it gave no data.
enum class BlockEnd { Data, Eot, Kcan, Rcan, Lcan };

struct ReceiveOptions {
  // true: the events go to TEMP.$$$ (paths must be set); false: the data are returned.
  bool into_file = false;
  const database::LocationPaths* paths = nullptr;
  database::FreeSpaceProbe free_space = {};  // unset: the drive's own free bytes
  // Seconds the completion prompt waits for a key (60 for events, 0 for setups).
  int wait_after_success_seconds = 0;
  // Closes the caller's window when the transfer window opens.
  std::function<void()> close_current_window = {};
  // Told the moment a transfer succeeded, before the completion prompt waits (the remote
  // session moves its inactivity deadline to 290 s after it).
  std::function<void(double now_seconds)> on_success = {};
  // Told when a failed transfer into the file has deleted TEMP.$$$ (the session clears its
  // transferred-data flag).
  std::function<void()> on_file_discarded = {};
};

struct ReceiveResult {
  bool success = false;
  int block_count = 0;             // N, from the first block
  std::vector<std::uint8_t> data;  // not into a file: the data of blocks 1 to N
  BlockEnd end = BlockEnd::Eot;    // what ended it
};

ReceiveResult xmodem_receive(XmodemLink& link, ui::Context& ui, const ReceiveOptions& options);

// The messages of the unsuccessful ends.
inline constexpr const char* kTooManyRetries = "Aborted: Too Many Retries.";
inline constexpr const char* kCancelledByRemote = "Cancelled by Remote.";
inline constexpr const char* kTransferCancelled = "Transfer Cancelled.";
// A remote that ends before its first block has sent nothing to keep.
inline constexpr const char* kNoDataReceived = "No Data Received.";

}  // namespace qvr::comms
