// The analyzer's side of an XMODEM transfer, driven by the bytes the program sends.
//
// Sending (events, setups): the first "C" starts CRC mode, a NAK checksum mode; every ACK
// moves to the next 128-byte block, a NAK repeats the block; after the last block EOT is
// sent and repeated until the program ACKs it (the program answers the first EOT with NAK).
// Two CAN bytes in a row cancel.
//
// Receiving (setups sent back): "C" is offered at the start; good blocks are ACKed and kept
// (a repeat of the last block is ACKed and not kept twice), bad ones NAKed; an EOT is NAKed
// once and ACKed the second time.
//
// CRC: common/crc16.h, start value FFFFh; checksum: the sum of the data bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qvr::qvrsim {

inline constexpr std::size_t kXmodemBlockBytes = 128;

// One block on the wire: SOH, number, 255 - number, 128 data bytes, CRC (2) or checksum (1).
std::vector<std::uint8_t> xmodem_block(std::uint8_t number, std::span<const std::uint8_t> data,
                                       bool crc);

class XmodemSender {
 public:
  // blocks: the data of each block, 128 bytes each.
  explicit XmodemSender(std::vector<std::vector<std::uint8_t>> blocks);

  // Answers one byte from the program; returns what to send back.
  std::vector<std::uint8_t> receive(std::uint8_t byte);
  bool done() const { return done_; }
  bool cancelled() const { return cancelled_; }
  bool started() const { return started_; }
  int naks() const { return naks_; }

  // Faults for tests: the block with this 1-based index goes out once with a wrong check.
  void damage_block_once(std::size_t index) { damage_index_ = index; }

 private:
  std::vector<std::uint8_t> current_block();

  std::vector<std::vector<std::uint8_t>> blocks_;
  std::size_t index_ = 0;  // 0-based block being sent
  bool started_ = false;
  bool crc_ = true;
  bool eot_sent_ = false;
  bool done_ = false;
  bool cancelled_ = false;
  bool can_seen_ = false;
  int naks_ = 0;
  std::size_t damage_index_ = 0;
};

class XmodemReceiver {
 public:
  // What to send to open the transfer (a "C": CRC mode).
  static std::vector<std::uint8_t> start() { return {'C'}; }

  std::vector<std::uint8_t> receive(std::span<const std::uint8_t> bytes);
  bool done() const { return done_; }
  bool cancelled() const { return cancelled_; }
  const std::vector<std::uint8_t>& data() const { return data_; }

 private:
  std::vector<std::uint8_t> pending_;
  std::vector<std::uint8_t> data_;
  std::uint8_t expected_ = 1;
  bool eot_once_ = false;
  bool done_ = false;
  bool cancelled_ = false;
  bool can_seen_ = false;
};

}  // namespace qvr::qvrsim
