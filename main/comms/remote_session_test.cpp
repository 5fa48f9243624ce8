/*
 * Runs whole remote sessions against a simulated analyzer on a virtual clock, checking the screen,
 * the bytes sent and the state left behind. A test sets the analyzer's values, opens a link and
 * queues keys, pauses and checks; nothing plays until the session runs and waits for input. Checks
 * inside then() therefore see the session in mid-flight, while those after the run see its end.
 * Analyzer flags must be set before link(), which copies them into the identification.
 */
#include "main/comms/remote_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "main/comms/remote_session_test_support.h"
#include "platform/key_codes.h"

namespace qvr::comms {
namespace {

using testing::SessionFixture;
namespace keys = platform::keys;

// Stream-buffer iterators keep whitespace bytes, which formatted reading would skip. A file that
// can't be opened gives an empty vector, so a size check catches it.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RemoteSessionTest : public SessionFixture {};

TEST_F(RemoteSessionTest, StartShowsTheStatusWindowMenuAndLinkLineAndHangUpReleasesTheLink) {
  analyzer_.site_id = "NORTH SUBSTATION FEEDER 2 BAY 7";
  link();
  script_.idle(5).then([&] {
    save_png("remote_session_status.png");
    // The title stands on row 10 because the frame is drawn one row outside the window, whose own
    // rows begin at 11.
    EXPECT_EQ(row(10).substr(2, 34).find("REMOTE 432's STATUS") != std::string::npos, true)
        << screen();
    EXPECT_EQ(cells(12, 4, 29), "Monitoring: On  Active Setup:");
    EXPECT_EQ(cells(12, 33, 2), " 2");
    EXPECT_EQ(cells(13, 4, 21), "Main Channels Active:");
    // The channel byte 0Bh has bits 0, 1 and 3 set, which gives A, B and D.
    EXPECT_EQ(cells(13, 26, 5), "A B D");
    EXPECT_EQ(cells(14, 4, 7), "Memory:");
    // The analyzer sends the event count plus one, so 13 on the line must show as 12. Its end
    // address lies three percent-steps past the first event, hence 3%.
    EXPECT_EQ(cells(14, 11, 20), " 12 Events (3% Full)");
    EXPECT_EQ(cells(15, 24, 8), "Multiple");
    EXPECT_EQ(cells(16, 24, 9), "12/06/94,");
    EXPECT_EQ(cells(17, 24, 8), "13:05:00");
    EXPECT_EQ(cells(18, 4, 26), "Unit Type: 432    Version:");
    EXPECT_EQ(cells(18, 31, 5), "E2.13");
    EXPECT_EQ(cells(19, 4, 10), "Site I.D.:");
    // The value area is 22 columns wide. "NORTH SUBSTATION FEEDER" would need 23, so the wrap
    // comes before FEEDER and the rest starts on row 20 in the same column.
    EXPECT_EQ(cells(19, 15, 22), "NORTH SUBSTATION      ");
    EXPECT_EQ(cells(20, 15, 14), "FEEDER 2 BAY 7");
    EXPECT_EQ(row(1).substr(0, 30).find("Events") != std::string::npos, true);
    EXPECT_EQ(cells(1, 70, 9), "Help = F1");
    EXPECT_EQ(cells(25, 23, 27), session_text::kLinkActive);
    EXPECT_EQ(help_topic_, kSessionHelpTopic);
  });
  hang_up();
  EXPECT_EQ(run_session(), SessionEnd::HungUp);
  EXPECT_FALSE(run_.link.is_open());
  EXPECT_EQ(analyzer_.received.back(), 'X');
  EXPECT_EQ(clock_stops_, 1);
  EXPECT_FALSE(shows("STATUS"));
}

TEST_F(RemoteSessionTest, StatusShowsNoneWithoutAnAutoTransferAndOnceModeAndMonitoringOff) {
  analyzer_.last_auto_day = 0;
  // A leftover time with day 0 must not be shown; the checks below expect "None." and a blank time
  // row.
  analyzer_.last_auto_time = 12345;
  analyzer_.flags = 0x11;
  analyzer_.monitoring_off = true;
  analyzer_.events = 0;
  // An end address below the first event must still give 1%, not zero or a negative share.
  analyzer_.end_address = kFirstEventAddress - 10;
  link();
  script_.idle(5).then([&] {
    EXPECT_EQ(cells(12, 16, 3), "Off");
    EXPECT_EQ(cells(14, 11, 24), " 0 Events (1% Full)     ");
    EXPECT_EQ(cells(15, 24, 8), "Once    ");
    EXPECT_EQ(cells(16, 24, 13), "None.        ");
    EXPECT_EQ(cells(17, 24, 8), "        ");
  });
  hang_up();
  run_session();
}

TEST_F(RemoteSessionTest, FailedFirstStatusFetchReleasesTheLinkWithoutASession) {
  analyzer_.answers_status = false;
  link();
  // Stands for a window still open from linking; a failed start has to close it along with the
  // port.
  run_.link.window = std::make_unique<ui::Window>(ui_, ui::Rect{10, 17, 14, 62});
  EXPECT_EQ(run_session(), SessionEnd::NoSession);
  // An unanswered status request is sent three times, with a beep for each try, before the start
  // gives up. No hang-up is queued because the menu is never reached.
  EXPECT_EQ(analyzer_.count('S'), 3);
  EXPECT_EQ(beeps_, 3);
  EXPECT_EQ(run_.link.window, nullptr);
  EXPECT_FALSE(run_.link.is_open());
  EXPECT_EQ(analyzer_.received.back(), 'X');
  EXPECT_FALSE(shows("STATUS"));
}

TEST_F(RemoteSessionTest, ModemLinkWarnsThirtySecondsBeforeAndEndsAfter295IdleSeconds) {
  link(true);
  // Each beep with the time left to the deadline and what the screen showed.
  struct Beep {
    double left;
    bool warning;
  };
  std::vector<Beep> heard;
  // Replaces the fixture's beep counter. The session is looked up when the beep sounds, since it
  // doesn't exist yet while the script is being queued.
  ui_.on_beep = [&] {
    heard.push_back({session_->inactivity_deadline() - clock_.seconds(),
                     shows("Timeout in 30") && shows("seconds...")});
  };
  // 400 seconds run well past the 295-second deadline, so this also proves that the message stays
  // up until a key is pressed.
  script_.idle(400).then([&] {
    save_png("remote_session_timed_out.png");
    EXPECT_NE(row(10).find(session_text::kTimedOut), std::string::npos) << screen();
    EXPECT_FALSE(run_.link.is_open());
  });
  script_.key(keys::kSpace);
  EXPECT_EQ(run_session(), SessionEnd::TimedOut);
  EXPECT_EQ(analyzer_.received.back(), 'X');
  // Stops the test on any other count, as the lines below index both entries. The beeps fall at
  // 265 and 295 idle seconds, so 30 and 0 seconds are left.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_NEAR(heard[0].left, 30, 0.01);
  EXPECT_TRUE(heard[0].warning);
  EXPECT_NEAR(heard[1].left, 0, 0.01);
  EXPECT_FALSE(heard[1].warning);  // shown for one second only
}

TEST_F(RemoteSessionTest, DirectLinkNeverTimesOutAndAChoiceRestartsTheModemDeadline) {
  link();
  script_.idle(2000).then([&] { EXPECT_TRUE(run_.link.is_open()); });
  hang_up();
  EXPECT_EQ(run_session(), SessionEnd::HungUp);

  // On a modem link "No: Cancel" is a choice too: the 295 s count again from it.
  link(true);
  double chosen = 0;
  script_.idle(200);
  choose('H', 'N');
  // The tiny pause gives the session a wait in which to handle the choice before the check reads
  // the new deadline.
  script_.idle(0.001).then([&] {
    chosen = clock_.seconds();
    EXPECT_NEAR(session_->inactivity_deadline(), chosen + 295, 0.1);
  });
  // By now 200 + 290 = 490 seconds have passed since the session began. Without the restart the
  // link would have closed at 295.
  script_.idle(290).then([&] { EXPECT_TRUE(run_.link.is_open()); });
  hang_up();
  EXPECT_EQ(run_session(), SessionEnd::HungUp);
}

TEST_F(RemoteSessionTest, TransferFromMemoryWritesTheTransferFileAndMovesTheDeadlineTo290) {
  link(true);
  double completed_at = -1;
  // The beep that comes with the completion message marks the moment from which the new deadline
  // is measured.
  ui_.on_beep = [&] {
    if (shows("Data Transfer Completed.")) completed_at = clock_.seconds();
  };
  script_.idle(3);
  choose('E', 'M');
  script_.idle(8).then([&] {
    save_png("remote_session_transfer_done.png");
    EXPECT_TRUE(shows("Data Transfer Completed.")) << screen();
  });
  script_.key(keys::kSpace);
  script_.idle(0.001).then([&] {
    EXPECT_TRUE(run_.link.transferred_data);
    EXPECT_NEAR(session_->inactivity_deadline() - completed_at, 290, 0.01);
    EXPECT_FALSE(shows(session_text::kRequesting));
  });
  hang_up();
  run_session();

  EXPECT_EQ(analyzer_.memory_transfers, 1);
  // The identify reply was echoed whole before D4h; no 09h step for these flags.
  EXPECT_EQ(analyzer_.count(0x09), 0);
  const std::vector<std::uint8_t> stored = file_bytes(transfer_file());
  // A 256-byte header comes first, then three of the six blocks sent. Asserting the size keeps the
  // comparison below inside the buffer.
  ASSERT_EQ(stored.size(), 256u + 3 * kBlockDataBytes);
  const std::vector<BlockData> blocks = analyzer_.blocks();
  // Index 3 is block 4, stored at offset 256, and each later block follows directly. Block 4 is
  // filled with 40h to 4Fh and block 5 with 50h to 5Fh, so swapped or shifted blocks would not
  // match.
  for (std::size_t k = 3; k < 6; ++k) {
    EXPECT_TRUE(std::equal(blocks[k].begin(), blocks[k].end(),
                           stored.begin() + 256 + static_cast<long>((k - 3) * kBlockDataBytes)));
  }
}

TEST_F(RemoteSessionTest, TransferAsksFirstForTheExtraStepWhenTheFlagsSaySo) {
  // Compared with the default 10h, only the top bit is added, and that is enough to make the
  // session send 09h before the transfer.
  analyzer_.flags = 0x90;
  link();
  script_.idle(3);
  choose('E', 'M');
  script_.idle(8);
  script_.key(keys::kSpace);
  hang_up();
  run_session();
  EXPECT_EQ(analyzer_.count(0x09), 1);
  EXPECT_TRUE(std::filesystem::exists(transfer_file()));
}

TEST_F(RemoteSessionTest, SecondTransferWarnsAbortKeepsTheDataAndGetNewDataFetchesAgain) {
  link();
  script_.idle(3);
  choose('E', 'M');
  script_.idle(8);
  script_.key(keys::kSpace);
  choose('E', 'M');
  script_.idle(0.001).then([&] {
    save_png("remote_session_data_will_be_lost.png");
    EXPECT_NE(row(10).find("WARNING:  PREVIOUSLY TRANSFERED"), std::string::npos) << screen();
    EXPECT_TRUE(shows("DATA WILL BE LOST !!!"));
    EXPECT_TRUE(shows("ABORT"));
    EXPECT_TRUE(shows("GET NEW DATA"));
  });
  // Aborting must send no second D4h and must leave both the file and the transferred flag as they
  // were.
  script_.key(keys::kEnter);  // ABORT, the first button
  script_.idle(0.001).then([&] {
    EXPECT_EQ(analyzer_.memory_transfers, 1);
    EXPECT_TRUE(run_.link.transferred_data);
    EXPECT_TRUE(std::filesystem::exists(transfer_file()));
  });
  choose('E', 'M');
  script_.keys({keys::kTab, keys::kEnter});  // GET NEW DATA
  script_.idle(8);
  script_.key(keys::kSpace);
  hang_up();
  run_session();
  EXPECT_EQ(analyzer_.memory_transfers, 2);
  EXPECT_TRUE(run_.link.transferred_data);
}

TEST_F(RemoteSessionTest, FailedTransfersLeaveNoTransferFileAndTellWhy) {
  struct Case {
    const char* name;
    std::function<void(testing::SimulatedAnalyzer&)> fault;
    bool from_disk;
    const char* message;  // shown before "Unable To Xfer Data." (or instead of it)
    bool unable;
  };
  const Case cases[] = {
      {"identify unanswered", [](auto& a) { a.answers_identify = false; }, false, "", true},
      {"remote cancels", [](auto& a) { a.cancels_transfer = true; }, false, "Cancelled by Remote.",
       true},
      {"disk reply D6h and more",
       [](auto& a) {
         a.disk_reply = {command::kDiskDataFollows, 0x00};
       },
       true, "No data available from", false},
      {"no disk reply", [](auto& a) { a.disk_reply = {}; }, true, "No data available from", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting the analyzer also drops any half-finished protocol state from the previous case.
    // It has to come before link(), which reads its flags.
    analyzer_ = {};
    c.fault(analyzer_);
    // A file left by an earlier case would make the check for a missing file fail.
    std::filesystem::remove(transfer_file());
    beeps_ = 0;
    link();
    script_.idle(3);
    choose('E', c.from_disk ? 'D' : 'M');
    // Where a case has both messages, they appear one after the other and each needs its own key
    // press.
    if (*c.message != '\0') {
      script_.idle(30).then([&] { EXPECT_TRUE(shows(c.message)) << screen(); });
      script_.key(keys::kSpace);
    }
    if (c.unable) {
      script_.idle(30).then([&] {
        EXPECT_TRUE(shows(session_text::kUnableToTransfer)) << screen();
        EXPECT_FALSE(shows(session_text::kRequesting));
      });
      script_.key(keys::kSpace);
    }
    hang_up();
    EXPECT_EQ(run_session(), SessionEnd::HungUp);
    EXPECT_FALSE(std::filesystem::exists(transfer_file()));
    EXPECT_FALSE(run_.link.transferred_data);
    // A check that was never reached would pass unnoticed, so the script must have been played to
    // its end.
    EXPECT_TRUE(script_.done());
  }
  // Three identify tries, each beeping, before giving up.
  SCOPED_TRACE("identify tries");
  analyzer_ = {};
  analyzer_.answers_identify = false;
  link();
  script_.idle(3);
  choose('E', 'M');
  script_.idle(30);
  script_.key(keys::kSpace);
  hang_up();
  run_session();
  EXPECT_EQ(analyzer_.count(0xD3), 3);
  EXPECT_EQ(analyzer_.count(0xD4), 0);
}

TEST_F(RemoteSessionTest, ItemsOnlyFor432ShowTheAlertAndSendNothingOnOtherUnits) {
  analyzer_.flags = 0x40;  // a 433
  link();
  const char* const items[][2] = {{"E", "D"}, {"S", "C"}, {"S", "4"}};
  script_.idle(3);
  std::size_t sent_before = 0;
  // The count is read in a script step because nothing has been sent while the test is still
  // queuing. It then covers the start-up traffic, and any later growth comes from the menu items.
  script_.idle(0.001).then([&] { sent_before = analyzer_.received.size(); });
  for (const auto& item : items) {
    choose(item[0][0], item[1][0]);
    script_.idle(0.001).then([&] {
      EXPECT_TRUE(shows(session_text::kOnly432)) << screen();
      EXPECT_EQ(analyzer_.received.size(), sent_before);
    });
    script_.key(keys::kSpace);
  }
  hang_up();
  run_session();
  EXPECT_TRUE(script_.done());
}

TEST_F(RemoteSessionTest, DeleteAllEventsResetsMemoryOnConfirmOnly) {
  link();
  script_.idle(3);
  choose('E', 'A');
  script_.idle(0.001).then([&] {
    EXPECT_TRUE(shows("WARNING: ALL DATA IN REMOTE'S")) << screen();
    EXPECT_TRUE(shows("MEMORY WILL BE LOST !"));
  });
  script_.keys({keys::kTab, keys::kEnter});  // Cancel
  // Cancel must send nothing; the total of one at the end shows that Confirm alone sent the reset.
  script_.idle(0.001).then([&] { EXPECT_EQ(analyzer_.count('R'), 0); });
  choose('E', 'A');
  script_.key(keys::kEnter);  // Confirm
  // Looks early, while the reset window is still up; ten seconds later it is gone and the status
  // has been fetched again.
  script_.idle(0.05).then([&] { EXPECT_TRUE(shows(session_text::kResetting)) << screen(); });
  script_.idle(10).then([&] {
    EXPECT_FALSE(shows(session_text::kResetting));
    EXPECT_EQ(cells(14, 11, 24), " 0 Events (1% Full)     ");
  });
  hang_up();
  run_session();
  EXPECT_EQ(analyzer_.count('R'), 1);
}

TEST_F(RemoteSessionTest, AutoTransferChangeSendsTheOtherModeAndTheStatusShowsIt) {
  struct Case {
    std::uint8_t flags;
    std::uint8_t command;
    const char* window_text;
    const char* shown;
  };
  // Bit 0 of the flags means Once. From 11h, DBh clears it to 10h and Multiple shows; from 10h,
  // DAh sets it to 11h and Once shows.
  const Case cases[] = {{0x11, 0xDB, "from Once to Multiple.", "Multiple"},
                        {0x10, 0xDA, "from Multiple to Once.", "Once    "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    analyzer_ = {};
    analyzer_.flags = c.flags;
    link();
    script_.idle(3);
    choose('E', 'C');
    script_.idle(0.5).then([&] {
      EXPECT_TRUE(shows("Changing Auto Transfer Mode")) << screen();
      EXPECT_TRUE(shows(c.window_text));
      EXPECT_TRUE(shows("Please wait..."));
    });
    script_.idle(10).then([&] { EXPECT_EQ(cells(15, 24, 8), c.shown) << screen(); });
    hang_up();
    run_session();
    const auto at = std::find(analyzer_.received.begin(), analyzer_.received.end(), c.command);
    ASSERT_NE(at, analyzer_.received.end());
    // The analyzer doesn't answer the mode change, so the session must identify again at once to
    // learn the new mode for the window.
    EXPECT_EQ(*(at + 1), 0xD3);
  }
}

TEST_F(RemoteSessionTest, DirectConnectionRunsLinkSessionAndReleaseAndClocksTheSession) {
  services_ = std::make_unique<SessionServices>(services());
  // No link() here: the program opens the port itself, and the analyzer is attached as it does so.
  services_->open_port =
      [&](int, const platform::SerialSettings&) -> Result<std::unique_ptr<platform::SerialPort>> {
    auto port = std::make_unique<platform::MemorySerialPort>(clock_, &clock_);
    analyzer_.attach(*port);
    return std::unique_ptr<platform::SerialPort>(std::move(port));
  };
  script_.idle(20).then([&] {
    EXPECT_TRUE(shows("REMOTE 432's STATUS")) << screen();
    EXPECT_FALSE(shows("Link Established!"));
  });
  choose('E', 'M');
  script_.idle(8);
  script_.key(keys::kSpace);
  hang_up();
  const SessionOutcome outcome = run_remote_session(*services_, config_, LinkKind::Direct, run_);
  EXPECT_EQ(outcome.end, SessionEnd::HungUp);
  // The outcome must still report the transfer although the link has already been released.
  EXPECT_TRUE(outcome.transferred_data);
  EXPECT_EQ(clock_starts_, 1);
  EXPECT_EQ(clock_stops_, 1);
  EXPECT_FALSE(run_.link.is_open());
  EXPECT_EQ(analyzer_.received.back(), 'X');
}

}  // namespace
}  // namespace qvr::comms
