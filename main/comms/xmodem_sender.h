// Sending an XMODEM transfer to the remote (the setups going back).
//
// The receiver starts it: "C" asks for CRC mode, NAK for checksum mode; until then the
// sender waits without a time limit. Every block is sent again on NAK as often as asked;
// the user ends a stuck transfer with Ctrl-X twice. The end is EOT, repeated on NAK, until
// the receiver acknowledges it. Two CAN bytes in a row from the receiver cancel.
#pragma once

#include <cstdint>
#include <span>

#include "main/comms/xmodem_block.h"
#include "main/comms/xmodem_link.h"
#include "main/ui/context.h"

namespace qvr::comms {

enum class SendEnd { Complete, CancelledByRemote, AbortedByUser };

struct SendResult {
  bool success = false;
  SendEnd end = SendEnd::Complete;
  CheckMode mode = CheckMode::Crc;  // as the receiver chose
  int total_retries = 0;
};

// Sends `blocks` blocks of 128 bytes from data; data shorter than that is padded with 00h
// bytes (the last block, and any block past its end).
SendResult xmodem_send(XmodemLink& link, ui::Context& ui, std::span<const std::uint8_t> data,
                       int blocks);

}  // namespace qvr::comms
