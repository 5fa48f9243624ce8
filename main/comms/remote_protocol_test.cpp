/*
 * Runs the protocol's commands against a simulated analyzer and checks what went over the line,
 * what came back and how long it took. Bytes written to the port reach the analyzer, whose replies
 * are delivered with their delays; waiting moves the virtual clock, so timeouts of many seconds
 * are measured without real time passing. Tests switch on faults in the analyzer or fail the
 * port's writes to reach the retry and timeout paths. The logged bytes and the beep count
 * accumulate within a test, so they are cleared before a second count.
 */
#include "main/comms/remote_protocol.h"

#include <gtest/gtest.h>

#include "platform/serial_port.h"
#include "platform/virtual_clock.h"
#include "tools/qvrsim/remote_analyzer.h"

namespace qvr::comms {
namespace {

// The protocol over the in-memory port on the virtual clock, the simulated analyzer on the
// other end; no input (every wait passes on the line alone).
class RemoteProtocolTest : public ::testing::Test {
 protected:
  RemoteProtocolTest() {
    // Each write is logged before the analyzer handles it, so sent_ keeps the commands in order
    // even when a fault keeps the analyzer silent.
    port_.set_peer([this](platform::MemorySerialPort& p, std::span<const std::uint8_t> bytes) {
      sent_.insert(sent_.end(), bytes.begin(), bytes.end());
      for (const qvrsim::TimedReply& r : analyzer_.receive(bytes))
        p.deliver(r.bytes, r.delay_seconds);
    });
    line_.set_beep([this] { ++beeps_; });
  }

  // Declaration order matters: the port is built on the clock, and the line on the port, the clock
  // and the error flag, so these must be constructed first.
  platform::VirtualClock clock_;
  platform::MemorySerialPort port_{clock_, &clock_};
  bool comm_error_ = false;
  LinkLine line_{port_, clock_,
                 [](double, const std::optional<platform::LineWatch>&) {
                   return std::optional<platform::InputEvent>{platform::InputKind::Quit};
                 },
                 comm_error_};
  qvrsim::RemoteAnalyzer analyzer_{qvrsim::RemoteProfile{
      .unit_type = "432",
      .site_id = "MAIN SUBSTATION",
      .last_auto_day = 3258,
      .last_auto_time = 4951055,
      .event_count = 41,
  }};
  std::vector<std::uint8_t> sent_;
  int beeps_ = 0;
};

TEST_F(RemoteProtocolTest, StatusFetchReadsTheStatusAndTheLastAutoTransfer) {
  port_.deliver("stale bytes");  // left over from an earlier exchange: flushed
  const std::optional<RemoteStatus> status = fetch_status(line_);
  ASSERT_TRUE(status);
  // S asks for the status and 0xDC for the last auto transfer; the second is sent once the first
  // is settled.
  EXPECT_EQ(sent_, (std::vector<std::uint8_t>{'S', 0xDC}));
  EXPECT_EQ(status->status.events, 41);
  EXPECT_EQ(status->status.site_id.substr(0, 16), "MAIN SUBSTATION ");
  EXPECT_EQ(status->last_auto_transfer.date_text(), "12/03/94");
  EXPECT_EQ(status->last_auto_transfer.time_text(), "13:45:10");
  EXPECT_EQ(beeps_, 0);
  EXPECT_EQ(port_.bytes_waiting(), 0u);
}

TEST_F(RemoteProtocolTest, StatusRepliesOfTheWrongLength) {
  // 55 bytes fail every try; after the third the record is taken from them.
  analyzer_.faults().extra_status_bytes = 1;
  std::optional<RemoteStatus> status = fetch_status(line_);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status.events, 41);
  // One beep per failed try, the third included, although its record is then used.
  EXPECT_EQ(beeps_, 3);
  EXPECT_EQ(sent_, (std::vector<std::uint8_t>{'S', 'S', 'S', 0xDC}));

  // Silence: three tries of 1 + 7 + 0.5 s, then failure without the last-transfer command.
  analyzer_.faults() = {.silent_statuses = 3};
  sent_.clear();
  beeps_ = 0;
  const double start = clock_.seconds();
  EXPECT_FALSE(fetch_status(line_));
  EXPECT_EQ(sent_, (std::vector<std::uint8_t>{'S', 'S', 'S'}));
  EXPECT_EQ(beeps_, 3);
  // A lead of 0.1 s and three tries of 8.5 s make 25.6 s on the clock.
  EXPECT_NEAR(clock_.seconds() - start, 0.1 + 3 * 8.5, 0.01);

  // One silent try, then a good one.
  analyzer_.faults() = {.silent_statuses = 1};
  beeps_ = 0;
  EXPECT_TRUE(fetch_status(line_));
  EXPECT_EQ(beeps_, 1);
}

TEST_F(RemoteProtocolTest, ClockSiteIdAndMemoryCommands) {
  const std::optional<RemoteMoment> clock = read_clock(line_);
  ASSERT_TRUE(clock);
  // The simulator starts at noon: 12 * 3600 * 100 = 4320000 hundredths.
  EXPECT_EQ(*clock, (RemoteMoment{4320000, 3261}));

  EXPECT_TRUE(set_clock(line_, {3600 * 100, 3300}));
  EXPECT_EQ(analyzer_.profile().clock_day, 3300);
  EXPECT_EQ(analyzer_.profile().clock_time, 360000);
  // Success is judged by the remote's echo, so a wrong echo alone must turn the result to false.
  analyzer_.faults().wrong_clock_echo = true;
  EXPECT_FALSE(set_clock(line_, {0, 3300}));

  set_site_id(line_, "NEW SITE");
  // Eight characters and 34 blanks: the name arrives padded to 42.
  EXPECT_EQ(analyzer_.profile().site_id, "NEW SITE" + std::string(34, ' '));
  EXPECT_EQ(port_.bytes_waiting(), 0u);

  reset_memory(line_);
  EXPECT_EQ(analyzer_.profile().event_count, 0);
  // Reading the count back over the line also shows that the reset left nothing behind to upset
  // the next exchange.
  EXPECT_EQ(fetch_status(line_)->status.events, 0);

  activate_setup(line_, 5);
  EXPECT_EQ(analyzer_.profile().active_setup, 5);
}

TEST_F(RemoteProtocolTest, AutoTransferModeAndIdentifyAfterIt) {
  set_auto_transfer_mode(line_, true);
  IdentificationRecord record = identify_after_mode_change(line_);
  EXPECT_TRUE(record.auto_transfer_once());
  // The unit type shares the flags byte with the mode, so it must come through the change
  // untouched.
  EXPECT_EQ(record.unit_type(), "432");
  set_auto_transfer_mode(line_, false);
  EXPECT_FALSE(identify_after_mode_change(line_).auto_transfer_once());
}

TEST_F(RemoteProtocolTest, DiskTransferReplyMustBeTheSingleByteD6) {
  struct Case {
    std::vector<std::uint8_t> reply;
    bool data;
  } cases[] = {{{0xD6}, true}, {{0xD6, 0x00}, false}, {{0x15}, false}, {{}, false}};
  for (const Case& c : cases) {
    // A port of its own for each case keeps unread bytes, such as the extra 0x00, from reaching
    // the next case.
    platform::MemorySerialPort port(clock_, &clock_);
    port.set_peer([&](platform::MemorySerialPort& p, std::span<const std::uint8_t>) {
      p.deliver(c.reply, 0.1);
    });
    bool error = false;
    LinkLine line(
        port, clock_,
        [](double, const std::optional<platform::LineWatch>&) {
          return std::optional<platform::InputEvent>{platform::InputKind::Quit};
        },
        error);
    EXPECT_EQ(request_disk_transfer(line), c.data) << c.reply.size();
  }
}

TEST_F(RemoteProtocolTest, TransferRequestEchoesTheIdentifyReply) {
  const IdentifyReply reply = identify(line_, timeout::kIdentifyTransfer);
  ASSERT_TRUE(reply.valid());
  ASSERT_EQ(reply.bytes.size(), 11u);
  // Drops the identify command from the log so that the echo can be compared alone.
  sent_.clear();
  const double start = clock_.seconds();
  acknowledge_transfer(line_, reply.bytes);
  EXPECT_EQ(sent_, reply.bytes);
  // The echo is paced at 0.05 s a byte, so 11 bytes take 0.55 s.
  EXPECT_NEAR(clock_.seconds() - start, 11 * 0.05, 1e-3);
  request_memory_transfer(line_);
  EXPECT_EQ(port_.bytes_waiting(), 3u);  // the remote's acknowledgement, then XMODEM
  EXPECT_TRUE(analyzer_.transfer_running());
}

TEST_F(RemoteProtocolTest, AFailedWriteSetsTheCommErrorFlagAndTheExchangeRunsOut) {
  port_.set_write_failure(true);
  const double start = clock_.seconds();
  // A failed write does not cut the exchange short: read_clock still waits its 5 s and returns
  // nothing, just as for a silent remote. The flag is what tells the two apart.
  EXPECT_FALSE(read_clock(line_));
  EXPECT_TRUE(comm_error_);
  EXPECT_NEAR(clock_.seconds() - start, 5.0, 1e-3);
}

}  // namespace
}  // namespace qvr::comms
