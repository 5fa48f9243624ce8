/*
 * Runs xmodem_send against a simulated receiver on the fixture's in-memory port and virtual clock.
 * The first three tests set the receiver's answers, attach it, deliver the start bytes and only
 * then call xmodem_send, which runs to its end within that call. They then compare the result with
 * what the receiver recorded or the port sent. The abort test has no such receiver and queues
 * Ctrl-X keys instead.
 */
#include "main/comms/xmodem_sender.h"

#include <gtest/gtest.h>

#include <functional>

#include "main/comms/xmodem_test_fixture.h"

namespace qvr::comms {
namespace {

using testing::ProgramSide;

// The remote as XMODEM receiver: it starts with `start`, then answers every whole block the
// program sends with what `answer` says for it, and every EOT with `eot_answer`.
struct RemoteReceiver {
  // attach does not send this byte; a test that uses the field delivers it itself.
  std::uint8_t start = kCrcStart;
  std::function<std::vector<std::uint8_t>(int number, int sending)> answer = [](int, int) {
    return std::vector<std::uint8_t>{kAck};
  };
  std::function<std::uint8_t(int eot)> eot_answer = [](int) { return kAck; };
  std::vector<BlockData> blocks;  // good blocks in the order received
  // How often each block number came in whole, resends included. The new count is what answer gets
  // as its second argument.
  std::map<int, int> sendings;
  int eots = 0;
  std::vector<std::uint8_t> pending;  // bytes of a block still coming in

  // The mode must match the start byte the test delivers, since it sets the block length waited
  // for. The callback keeps a pointer to this object, so the object must stay in place until the
  // transfer is over.
  void attach(ProgramSide& side, CheckMode mode) {
    side.port.set_peer(
        [this, mode](platform::MemorySerialPort& port, std::span<const std::uint8_t> bytes) {
          for (const std::uint8_t b : bytes) {
            // EOT and SOH act as control bytes only between blocks; inside a block the same values
            // are data.
            if (pending.empty() && b == kEot) {
              port.deliver(std::vector<std::uint8_t>{eot_answer(++eots)}, 0.01);
              continue;
            }
            if (pending.empty() && b != kSoh) continue;  // the program's control bytes
            pending.push_back(b);
            if (pending.size() == 1 + block_bytes_after_soh(mode)) {
              const auto block = decode_block(std::span(pending).subspan(1), mode);
              pending.clear();
              // A failure here leaves only the callback, not the test that called xmodem_send.
              ASSERT_TRUE(block);
              const int sending = ++sendings[block->number];
              // A resent block is counted but not stored again, so a retry does not shift the
              // blocks behind it.
              if (sending == 1) blocks.push_back(block->data);
              port.deliver(answer(block->number, sending), 0.15);
            }
          }
        });
  }
};

std::vector<std::uint8_t> setup_bytes(std::size_t count) {
  std::vector<std::uint8_t> data(count);
  // The values run from 1 to 251 and are never 0, so padding cannot pass for data. As 251 is not a
  // multiple of 128, neighbouring blocks differ: block 1 starts with 1, block 2 with 129, block 3
  // with 6.
  for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<std::uint8_t>(i % 251 + 1);
  return data;
}

TEST(XmodemSend, SendsEveryBlockAndPadsTheLastWithZeros) {
  for (const CheckMode mode : {CheckMode::Crc, CheckMode::Checksum}) {
    ProgramSide side;
    RemoteReceiver remote;
    remote.start = mode == CheckMode::Crc ? kCrcStart : kNak;
    remote.eot_answer = [](int eot) { return eot == 1 ? kNak : kAck; };  // confirmed end
    remote.attach(side, mode);
    side.port.deliver(std::vector<std::uint8_t>{'?', remote.start}, 5.0);  // a stray byte first
    const std::vector<std::uint8_t> data = setup_bytes(300);
    const double start = side.clock.seconds();
    const SendResult result = xmodem_send(side.link, side.ui, data, 3);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.mode, mode);
    ASSERT_EQ(remote.blocks.size(), 3u);
    for (std::size_t i = 0; i < 3 * kBlockDataBytes; ++i) {
      const std::uint8_t expected = i < data.size() ? data[i] : 0x00;
      ASSERT_EQ(remote.blocks[i / kBlockDataBytes][i % kBlockDataBytes], expected) << i;
    }
    // The first EOT got NAK and had to be repeated; the second got ACK.
    EXPECT_EQ(remote.eots, 2);
    // 5 s waiting for the start, the pauses before each read, and 2 s at the end.
    EXPECT_GT(side.clock.seconds() - start, 5.0 + 2.0);
    EXPECT_EQ(side.screen.row_text(11).find("Transmitting"), std::string::npos);  // closed
  }
}

TEST(XmodemSend, ANakGetsTheSameBlockAgainAndCountsARetry) {
  ProgramSide side;
  RemoteReceiver remote;
  // Block 2 gets NAK for its first two sendings and ACK for the third: 2 retries, 3 sendings, and
  // still 4 stored blocks.
  remote.answer = [](int number, int sending) {
    return std::vector<std::uint8_t>{number == 2 && sending <= 2 ? kNak : kAck};
  };
  remote.attach(side, CheckMode::Crc);
  side.port.deliver(std::vector<std::uint8_t>{kCrcStart});
  const SendResult result = xmodem_send(side.link, side.ui, setup_bytes(512), 4);
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.total_retries, 2);
  EXPECT_EQ(remote.sendings[2], 3);
  EXPECT_EQ(remote.blocks.size(), 4u);
}

TEST(XmodemSend, CancelsOnTwoCanAndNotOnOne) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> before_start;  // what the remote sends first
    std::vector<std::uint8_t> answer_block_1;
    bool success;
    SendEnd end;
  };
  // In the last case the x between the two CANs keeps them from counting as a pair, and the ACK
  // behind them then accepts the block.
  const Case cases[] = {
      {"two CAN before the start", {kCan, kCan}, {kAck}, false, SendEnd::CancelledByRemote},
      {"one CAN, then the start", {kCan, 'x', kCrcStart}, {kAck}, true, SendEnd::Complete},
      {"two CAN for block 1", {kCrcStart}, {kCan, kCan}, false, SendEnd::CancelledByRemote},
      {"CAN, noise, CAN for block 1",
       {kCrcStart},
       {kCan, 'x', kCan, kAck},
       true,
       SendEnd::Complete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramSide side;
    RemoteReceiver remote;
    remote.answer = [&c](int number, int sending) {
      return number == 1 && sending == 1 ? c.answer_block_1 : std::vector<std::uint8_t>{kAck};
    };
    remote.attach(side, CheckMode::Crc);
    side.port.deliver(c.before_start, 1.0);
    const SendResult result = xmodem_send(side.link, side.ui, setup_bytes(128), 1);
    EXPECT_EQ(result.success, c.success);
    EXPECT_EQ(result.end, c.end);
    if (!c.success) {
      EXPECT_EQ(side.port.sent().back(), kAck);  // the second CAN is acknowledged
    }
  }
}

TEST(XmodemSend, CtrlXTwiceAbortsWhileWaitingAndWhileSending) {
  {
    ProgramSide side;  // nobody starts the transfer
    // Both keys are queued before the call, so the wait for the start already finds them.
    side.keys.push_key(kCtrlX);
    side.keys.push_key(kCtrlX);
    const SendResult result = xmodem_send(side.link, side.ui, setup_bytes(128), 1);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.end, SendEnd::AbortedByUser);
    EXPECT_TRUE(side.port.sent().empty());  // no purge before the start
  }
  {
    ProgramSide side;
    // The receiver starts and then never answers a block.
    side.port.deliver(std::vector<std::uint8_t>{kCrcStart});
    // The keys are pushed only once a block arrives, so the abort falls into the sending loop and
    // not into the wait for the start.
    side.port.set_peer([&side](platform::MemorySerialPort&, std::span<const std::uint8_t> b) {
      if (!b.empty() && b[0] == kSoh) {
        side.keys.push_key(kCtrlX);
        side.keys.push_key(kCtrlX);
      }
    });
    const SendResult result = xmodem_send(side.link, side.ui, setup_bytes(128), 1);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.end, SendEnd::AbortedByUser);
    const auto& sent = side.port.sent();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 1], kCan);  // the purge
    EXPECT_EQ(sent[sent.size() - 2], kCan);
  }
}

}  // namespace
}  // namespace qvr::comms
