/*
 * Plays the far end of a transfer as two state machines that do no input or output of their own:
 * the caller feeds in received bytes and sends what comes back. The sender takes one byte at a
 * time and answers with a block, an end mark or nothing; the receiver buffers bytes until a whole
 * block is there. Once either is done or cancelled, it answers nothing more.
 */
#include "tools/qvrsim/remote_xmodem_peer.h"

#include <algorithm>

#include "common/crc16.h"

namespace qvr::qvrsim {

namespace {
constexpr std::uint8_t kSoh = 0x01, kEot = 0x04, kAck = 0x06, kNak = 0x15, kCan = 0x18;
}  // namespace

std::vector<std::uint8_t> xmodem_block(std::uint8_t number, std::span<const std::uint8_t> data,
                                       bool crc) {
  std::vector<std::uint8_t> block{kSoh, number, static_cast<std::uint8_t>(255 - number)};
  // Short data is filled up with zeros and longer data cut, and the check covers the filled-up
  // body.
  std::vector<std::uint8_t> body(kXmodemBlockBytes, 0);
  std::copy_n(data.begin(), std::min(data.size(), kXmodemBlockBytes), body.begin());
  block.insert(block.end(), body.begin(), body.end());
  if (crc) {
    const std::uint16_t c = crc16(body);
    block.push_back(static_cast<std::uint8_t>(c >> 8));
    block.push_back(static_cast<std::uint8_t>(c));
  } else {
    std::uint8_t sum = 0;
    for (const std::uint8_t b : body) sum = static_cast<std::uint8_t>(sum + b);
    block.push_back(sum);
  }
  return block;
}

XmodemSender::XmodemSender(std::vector<std::vector<std::uint8_t>> blocks)
    : blocks_(std::move(blocks)) {}

std::vector<std::uint8_t> XmodemSender::current_block() {
  // The number is one byte and wraps: the block at index 255 goes out as number 0.
  std::vector<std::uint8_t> block =
      xmodem_block(static_cast<std::uint8_t>((index_ + 1) & 0xFF), blocks_[index_], crc_);
  // The damage index is 1-based, so 0 means no damage; clearing it lets the repeat after a NAK go
  // out intact.
  if (damage_index_ == index_ + 1) {
    block.back() = static_cast<std::uint8_t>(block.back() ^ 0x5A);
    damage_index_ = 0;
  }
  return block;
}

std::vector<std::uint8_t> XmodemSender::receive(std::uint8_t byte) {
  if (done_ || cancelled_) return {};
  if (byte == kCan) {
    if (can_seen_) {
      cancelled_ = true;
      return {};
    }
    can_seen_ = true;
    return {};
  }
  can_seen_ = false;
  if (!started_) {
    if (byte != 'C' && byte != kNak) return {};
    started_ = true;
    crc_ = byte == 'C';
    if (blocks_.empty()) {
      eot_sent_ = true;
      return {kEot};
    }
    return current_block();
  }
  if (byte == kAck) {
    if (eot_sent_) {
      done_ = true;
      return {};
    }
    if (index_ + 1 < blocks_.size()) {
      ++index_;
      return current_block();
    }
    eot_sent_ = true;
    return {kEot};
  }
  if (byte == kNak) {
    ++naks_;
    if (eot_sent_) return {kEot};
    return current_block();
  }
  return {};
}

std::vector<std::uint8_t> XmodemReceiver::receive(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  while (!pending_.empty() && !done_ && !cancelled_) {
    const std::uint8_t first = pending_.front();
    if (first == kEot) {
      pending_.erase(pending_.begin());
      if (eot_once_) {
        done_ = true;
        out.push_back(kAck);
      } else {
        eot_once_ = true;
        out.push_back(kNak);
      }
      continue;
    }
    if (first == kCan) {
      pending_.erase(pending_.begin());
      if (can_seen_) cancelled_ = true;
      can_seen_ = true;
      continue;
    }
    can_seen_ = false;
    if (first != kSoh) {
      pending_.erase(pending_.begin());
      continue;
    }
    constexpr std::size_t kWhole = 3 + kXmodemBlockBytes + 2;
    // A block is 3 + 128 + 2 = 133 bytes; a partial one stays in the buffer until later input
    // completes it.
    if (pending_.size() < kWhole) break;
    const std::uint8_t number = pending_[1];
    const std::uint8_t complement = pending_[2];
    const std::span<const std::uint8_t> data(pending_.data() + 3, kXmodemBlockBytes);
    const std::uint16_t crc = static_cast<std::uint16_t>((pending_[3 + kXmodemBlockBytes] << 8) |
                                                         pending_[4 + kXmodemBlockBytes]);
    const bool good = complement == 255 - number && crc16(data) == crc;
    if (good && number == expected_) {
      data_.insert(data_.end(), data.begin(), data.end());
      ++expected_;
      out.push_back(kAck);
    } else if (good && number == static_cast<std::uint8_t>(expected_ - 1)) {
      // A repeat means the program did not take the earlier ACK, so it gets another. The cast in
      // the test is needed because expected_ - 1 is computed as int: with expected_ at 0 it gives
      // -1, and the cast makes that 255.
      out.push_back(kAck);
    } else {
      out.push_back(kNak);
    }
    pending_.erase(pending_.begin(), pending_.begin() + kWhole);
  }
  return out;
}

}  // namespace qvr::qvrsim
