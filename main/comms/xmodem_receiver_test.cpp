/*
 * Drives xmodem_receive against a scripted remote and checks the result, the bytes sent, the
 * screen and the time taken. ProgramSide supplies the port, clock, keys and screen; RemoteSender
 * answers the program's control bytes and can damage, drop or repeat blocks. Its hooks run in the
 * middle of a transfer, so they have to be set before the call, which returns when the transfer is
 * over. Most expectations rest on control_text, which turns the sent bytes into a string such as
 * "CAAANA": the CRC offer, three ACKs, then NAK and ACK for the two EOTs.
 */
#include "main/comms/xmodem_receiver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "main/comms/xmodem_test_fixture.h"
#include "main/database/location_paths.h"
#include "testkit/temp_directory.h"

namespace qvr::comms {
namespace {

using testing::Fault;
using testing::ProgramSide;
using testing::RemoteSender;

// Cuts out the transfer window: offset 43 is screen column 44, and 32 is the window's width. The
// "|" at the end of each row makes trailing blanks count in a comparison.
std::string rows(const platform::TextBuffer& screen, int from, int to) {
  std::string text;
  for (int r = from; r <= to; ++r) text += screen.row_text(r).substr(43, 32) + "|\n";
  return text;
}

// Takes int values so that characters and control codes can be mixed in one list without narrowing
// errors.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// The control bytes the program wrote, leaving out nothing (it writes no blocks).
std::string control_text(const std::vector<std::uint8_t>& sent) {
  std::string text;
  for (const std::uint8_t b : sent) {
    switch (b) {
      case kAck:
        text += 'A';
        break;
      case kNak:
        text += 'N';
        break;
      case kCan:
        text += 'X';
        break;
      case kCrcStart:
        text += 'C';
        break;
      default:
        // An unexpected byte becomes visible in the string and fails the comparison instead of
        // passing unnoticed.
        text += '?';
        break;
    }
  }
  return text;
}

using testkit::TempDirectory;

// A file that cannot be opened gives an empty vector, which the size check in the calling test
// then reports.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The junk is waiting before the call. Were it not dropped at the start, the first try would flush
// it for 3 s and a second "C" would show up in the control string.
TEST(XmodemReceive, GoodTransferIntoMemoryInCrcMode) {
  ProgramSide side;
  RemoteSender remote(testing::transfer_blocks(5));
  testing::attach(side, remote);
  side.port.deliver(bytes({'j', 'u', 'n', 'k'}));  // left from an earlier exchange: dropped
  bool closed_caller_window = false;
  const ReceiveResult result = xmodem_receive(
      side.link, side.ui, {.close_current_window = [&] { closed_caller_window = true; }});
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.block_count, 5);
  EXPECT_EQ(result.data, testing::joined(testing::transfer_blocks(5)));
  EXPECT_EQ(remote.mode(), CheckMode::Crc);
  EXPECT_TRUE(remote.done());
  // "C", an ACK for each block, NAK for the first EOT and ACK for the second.
  EXPECT_EQ(control_text(side.port.sent()), "CAAAAANA");
  EXPECT_TRUE(closed_caller_window);
  EXPECT_TRUE(side.input.alerts.empty());
  EXPECT_EQ(side.beeps, 0);  // no completion prompt with a wait of 0
}

TEST(XmodemReceive, IntoTheTransferFileKeepsTheHeaderAndBlocksFourOn) {
  ProgramSide side;
  side.clock.set_date_time(*platform::parse_date_time("1995-03-07 14:05:09"));
  TempDirectory dir;
  const database::LocationPaths paths(dir.path());
  const auto blocks = testing::transfer_blocks(7, 3, 0x00AF, 0xBEEF);
  RemoteSender remote(blocks);
  testing::attach(side, remote);
  std::string screen_at_block_5;
  // The hook runs inside the program's sending of an ACK, so it sees the window as it stood at
  // that moment.
  remote.before_block = [&](int k) {
    if (k == 5) screen_at_block_5 = rows(side.screen, 11, 20);
  };
  double succeeded_at = -1;
  const double start = side.clock.seconds();
  const ReceiveResult result =
      xmodem_receive(side.link, side.ui,
                     {.into_file = true,
                      .paths = &paths,
                      .free_space = [](auto&) { return std::uintmax_t{1} << 30; },
                      .wait_after_success_seconds = 60,
                      .on_success = [&](double now) { succeeded_at = now; }});
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.block_count, 7);
  EXPECT_TRUE(result.data.empty());

  const std::vector<std::uint8_t> file = file_bytes(paths.transfer_file());
  ASSERT_EQ(file.size(), 256u + 4 * 128);
  // Four fields without separators, 4 + 4 + 8 + 8 = 24 characters: the two version words in hex,
  // the date and the time of the clock set above. 0x00AF checks that leading zeros are kept.
  EXPECT_EQ(std::string(file.begin() + 65, file.begin() + 89), "00AFBEEF03/07/9514:05:09");
  // Skipping three blocks in joined leaves blocks 4 to 7, the 4 * 128 bytes that follow the 256
  // bytes of header.
  EXPECT_TRUE(std::equal(file.begin() + 256, file.end(), testing::joined(blocks, 3).begin()));

  // Block 5 goes out on the ACK of block 4, which comes before the window shows block 4.
  EXPECT_EQ(screen_at_block_5,
            "  Receiving Remote 433's Data   |\n"
            "         Via CRC XMODEM         |\n"
            "                                |\n"
            " Received Block 3 of 7          |\n"
            " Total Retries: 0               |\n"
            "                                |\n"
            "  Approximate Time Remaining:   |\n"
            "            00:00:00            |\n"
            "                                |\n"
            " Press Ctrl X twice to abort... |\n");
  // Nobody pressed a key: the completion prompt waited its full minute after the end.
  EXPECT_EQ(side.beeps, 1);
  // The small tolerance allows for rounding in the sum of the clock's steps.
  EXPECT_GE(side.clock.seconds() - succeeded_at, 60.0 - 1e-6);
  EXPECT_GT(succeeded_at, start);
}

TEST(XmodemReceive, ACheckSumOnlyRemoteIsOfferedNakAfterThreeCrcTries) {
  ProgramSide side;
  RemoteSender remote(testing::transfer_blocks(3));
  remote.answers_crc = false;
  testing::attach(side, remote);
  std::string title;
  double first_block_at = 0;
  remote.before_block = [&](int k) {
    if (k == 1) first_block_at = side.clock.seconds();
    // Row 12 is the second row of the window. Block 2 would be too early to read it: that block
    // goes out on the ACK of block 1, before the window is opened.
    if (k == 3) title = side.screen.row_text(12);
  };
  const double start = side.clock.seconds();
  const ReceiveResult result = xmodem_receive(side.link, side.ui, {});
  ASSERT_TRUE(result.success);
  EXPECT_EQ(remote.mode(), CheckMode::Checksum);
  EXPECT_NEAR(first_block_at - start, 9.0, 1e-3);  // three "C" of 3 s each, then the NAK
  EXPECT_NE(title.find("Via CHECKSUM XMODEM"), std::string::npos);
  EXPECT_EQ(control_text(side.port.sent()).substr(0, 4), "CCCN");
}

// Each fault strikes the first sending only, so one more try must mend it. A fresh ProgramSide and
// remote per case keep the clock, the keys and the retry count from carrying over.
TEST(XmodemReceive, LostDamagedAndRepeatedBlocksAreAskedForAgainAndStoredOnce) {
  struct Case {
    const char* what;
    int block;
    Fault fault;
    int repeat_after_ack;
  };
  const Case cases[] = {
      {"block 3 lost", 3, Fault::Drop, 0},
      {"block 2 damaged", 2, Fault::Corrupt, 0},
      {"block 4 with a CRC started at 0", 4, Fault::ZeroStartCrc, 0},
      {"block 3 with a wrong complement", 3, Fault::BadComplement, 0},
      {"block 5 cut short", 5, Fault::Truncate, 0},
      {"block 3 sent again after its ACK", 0, Fault::None, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramSide side;
    const auto blocks = testing::transfer_blocks(7);
    RemoteSender remote(blocks);
    remote.fault = [&](int k, int sending) {
      return k == c.block && sending == 1 ? c.fault : Fault::None;
    };
    remote.repeat_after_ack = c.repeat_after_ack;
    testing::attach(side, remote);
    std::string retries_line;
    remote.before_block = [&](int k) {
      // Block 7 goes out on the ACK of block 6, when the window has been brought up to date for
      // block 5. A fault placed later than block 5 would not yet show in this line.
      if (k == 7) retries_line = side.screen.row_text(15).substr(43, 20);
    };
    const ReceiveResult result = xmodem_receive(side.link, side.ui, {});
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.data, testing::joined(blocks));
    EXPECT_EQ(retries_line, " Total Retries: 1   ");
    if (c.repeat_after_ack != 0) {
      EXPECT_EQ(remote.sendings(3), 2);
      // The repeat is acknowledged again and no NAK follows it.
      EXPECT_EQ(control_text(side.port.sent()), "CAAAAAAAANA");
    } else {
      EXPECT_EQ(remote.sendings(c.block), 2);
    }
  }
}

// Traced in time: the first EOT gets a NAK, 10 s pass without the second one, and the 3 s flush
// follows. That is 13 s, past the 10 s of the try, so receive starts another try with a NAK. The
// EOT that answers it gets the third NAK, and its confirmation the last ACK.
TEST(XmodemReceive, ALoneEotIsNotTheEnd) {
  ProgramSide side;
  RemoteSender remote(testing::transfer_blocks(3));
  remote.lone_eots = 1;  // the NAK that asks for the second EOT goes unanswered
  testing::attach(side, remote);
  const ReceiveResult result = xmodem_receive(side.link, side.ui, {});
  ASSERT_TRUE(result.success);
  // EOT → NAK, silence; the try fails and the next try's NAK gets the EOT again.
  EXPECT_EQ(control_text(side.port.sent()), "CAAANNNA");
}

// With 300 blocks the one-byte number passes 255: block 256 travels as 0, block 257 as 1 and block
// 300 as 44. A receiver that compared the full count would stop accepting at block 256.
TEST(XmodemReceive, BlockNumbersWrapInALongTransfer) {
  ProgramSide side;
  const auto blocks = testing::transfer_blocks(300);
  RemoteSender remote(blocks);
  testing::attach(side, remote, 0.01);
  const ReceiveResult result = xmodem_receive(side.link, side.ui, {});
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.block_count, 300);
  EXPECT_EQ(result.data, testing::joined(blocks));
}

// The cases end at different stages. The silent remote fails before block 1, when there is neither
// window nor file, and the callback is still expected. The damaged block 5 comes when block 4 has
// already been written, so a partial file has to be deleted. The large free space keeps the disk
// check from ending a case first.
TEST(XmodemReceive, UnsuccessfulEndsDeleteTheTransferFileAndSayWhy) {
  struct Case {
    const char* what;
    std::function<void(RemoteSender&, ProgramSide&)> arrange;
    BlockEnd end;
    const char* message;
  };
  const Case cases[] = {
      {"a silent remote",
       [](RemoteSender& r, ProgramSide&) {
         r.answers_crc = false;
         r.fault = [](int, int) { return Fault::Drop; };
       },
       BlockEnd::Lcan, kTooManyRetries},
      {"block 5 always damaged",
       [](RemoteSender& r, ProgramSide&) {
         r.fault = [](int k, int) { return k == 5 ? Fault::Corrupt : Fault::None; };
       },
       BlockEnd::Lcan, kTooManyRetries},
      {"two CAN from the remote",
       [](RemoteSender& r, ProgramSide&) { r.cancel_after_first = true; }, BlockEnd::Rcan,
       kCancelledByRemote},
      {"Ctrl-X twice",
       [](RemoteSender& r, ProgramSide& s) {
         // Block 5 goes out while the ACK of block 4 is being sent, so both keys are there when
         // receive looks for an abort at the start of block 5. One check takes the two together.
         r.before_block = [&s](int k) {
           if (k == 5) {
             s.keys.push_key(kCtrlX);
             s.keys.push_key(kCtrlX);
           }
         };
       },
       BlockEnd::Kcan, kTransferCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramSide side;
    TempDirectory dir;
    const database::LocationPaths paths(dir.path());
    RemoteSender remote(testing::transfer_blocks(8));
    c.arrange(remote, side);
    testing::attach(side, remote);
    bool discarded = false;
    const ReceiveResult result =
        xmodem_receive(side.link, side.ui,
                       {.into_file = true,
                        .paths = &paths,
                        .free_space = [](auto&) { return std::uintmax_t{1} << 30; },
                        .on_file_discarded = [&] { discarded = true; }});
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.end, c.end);
    EXPECT_TRUE(discarded);
    EXPECT_FALSE(std::filesystem::exists(paths.transfer_file()));
    EXPECT_TRUE(side.alert_shown(c.message));
    const std::string sent = control_text(side.port.sent());
    if (c.end == BlockEnd::Rcan) {
      EXPECT_EQ(sent.substr(sent.size() - 2), "NA");  // first CAN answered NAK, second ACK
    } else {
      EXPECT_EQ(sent.substr(sent.size() - 2), "XX");  // the purge
    }
  }
}

// No RemoteSender is attached, so nothing ever arrives. The 13 start bytes match the 13 tries of
// block 1, and the last failed try leads straight to the purge without another NAK.
TEST(XmodemReceive, TriesAndTimeOutsOfASilentRemote) {
  ProgramSide side;
  const double start = side.clock.seconds();
  const ReceiveResult result = xmodem_receive(side.link, side.ui, {});
  EXPECT_FALSE(result.success);
  // Three "C" of 3 s, ten NAK of 10 s, then the purge: CAN, 3 s for an answer, CAN, 1 s.
  EXPECT_EQ(control_text(side.port.sent()), "CCCNNNNNNNNNNXX");
  EXPECT_NEAR(side.clock.seconds() - start, 9 + 100 + 3 + 1, 0.01);
}

TEST(XmodemReceive, TheSecondBlockIsAwaitedFor965Seconds) {
  ProgramSide side;
  RemoteSender remote(testing::transfer_blocks(3));
  testing::attach(side, remote);
  // Block 2 comes 900 s after the ACK of block 1: within the first try, so no NAK is sent.
  remote.out = [&side](std::span<const std::uint8_t> b) {
    // The size test comes first because control bytes such as EOT are sent singly and have no
    // second byte to look at.
    const bool block2 = b.size() > 2 && b[1] == 2 && b[0] == kSoh;
    // 900 s lies well beyond the 10 s of an ordinary try but inside the 965 s of block 2; with a
    // shorter limit, NAKs would appear in the control string.
    side.port.deliver(b, block2 ? 900.0 : 0.15);
  };
  const ReceiveResult result = xmodem_receive(side.link, side.ui, {});
  ASSERT_TRUE(result.success);
  EXPECT_EQ(control_text(side.port.sent()), "CAAANA");
}

// Both transfers share side.ctrl_x, which is what carries the first key over. In the first
// transfer the key is read but completes nothing, so the transfer succeeds; in the second a single
// key is enough, and the completed abort clears the pending state.
TEST(XmodemReceive, OneCtrlXPendsIntoTheNextTransfer) {
  ProgramSide side;
  RemoteSender first(testing::transfer_blocks(4));
  testing::attach(side, first);
  first.before_block = [&](int k) {
    if (k == 3) side.keys.push_key(kCtrlX);
  };
  ASSERT_TRUE(xmodem_receive(side.link, side.ui, {}).success);
  EXPECT_TRUE(side.ctrl_x.pending);

  RemoteSender second(testing::transfer_blocks(4));
  testing::attach(side, second);
  second.before_block = [&](int k) {
    if (k == 3) side.keys.push_key(kCtrlX);
  };
  const ReceiveResult result = xmodem_receive(side.link, side.ui, {});
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.end, BlockEnd::Kcan);
  EXPECT_FALSE(side.ctrl_x.pending);
  EXPECT_TRUE(side.alert_shown(kTransferCancelled));
}

TEST(XmodemReceive, NotEnoughDiskSpaceEndsWithoutAWordToTheRemote) {
  ProgramSide side;
  TempDirectory dir;
  const database::LocationPaths paths(dir.path());
  RemoteSender remote(testing::transfer_blocks(40, 500));
  testing::attach(side, remote);
  // The 40 blocks hold just 40 * 128 = 5120 bytes, less than the 20000 reported free, so the
  // refusal shows that the space check counts more than the block data.
  const ReceiveResult result = xmodem_receive(
      side.link, side.ui, {.into_file = true, .paths = &paths, .free_space = [](auto&) {
                             return std::uintmax_t{20000};
                           }});
  EXPECT_FALSE(result.success);
  EXPECT_FALSE(std::filesystem::exists(paths.transfer_file()));
  EXPECT_TRUE(side.alert_shown("Not Enough Disk Space!"));
  // A purge would have added "XX" here, as it does in the other local failures.
  EXPECT_EQ(control_text(side.port.sent()), "CA");  // block 1's ACK was the last byte sent
  // The window is gone: the screen shows nothing of it.
  EXPECT_EQ(side.screen.row_text(11).find("Receiving"), std::string::npos);
}

TEST(XmodemReceive, AnEndBeforeTheFirstBlockIsNoSuccess) {
  ProgramSide side;
  // The remote answers the start with EOT twice: it has nothing to send.
  side.port.set_peer([](platform::MemorySerialPort& port, std::span<const std::uint8_t> b) {
    // The "C" brings the first EOT and the confirming NAK the second; the closing ACK gets no
    // answer. The receiver therefore sees a properly confirmed end while it still waits for block
    // 1.
    if (!b.empty() && (b[0] == kCrcStart || b[0] == kNak)) port.deliver(bytes({kEot}), 0.1);
  });
  const ReceiveResult result = xmodem_receive(side.link, side.ui, {});
  // A confirmed EOT counts as success only after block 1 has arrived, so end alone would not tell
  // this case from a good transfer.
  EXPECT_FALSE(result.success);
  EXPECT_TRUE(side.alert_shown(kNoDataReceived));
}

}  // namespace
}  // namespace qvr::comms
