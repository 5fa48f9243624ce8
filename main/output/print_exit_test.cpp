// The program's end while a picture is being printed, over a stand-in for the driver whose
// picture needs a number of polls (the key reader's driver poll) to go out.
#include "main/output/print_exit.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "main/output/graphics_test_support.h"
#include "platform/key_codes.h"

namespace qvr::output {
namespace {

struct FakePrinting {
  int polls_left = 0;  // until the picture's last byte is out
  bool ready = true;   // the printer takes bytes
  int polls = 0;
  int give_ups = 0;
  int printer_waits = 0;
  bool held = false;

  PrintingAtExit hooks() {
    return PrintingAtExit{
        .picture_under_way = [this] { return polls_left > 0; },
        .hold_queue = [this] { held = true; },
        .give_up =
            [this] {
              ++give_ups;
              polls_left = 2;  // the end-of-picture bytes still have to go
            },
        .wait_for_printer =
            [this](double) {
              ++printer_waits;
              return ready;
            },
    };
  }
};

class PrintExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.console->set_driver_poll([this] {
      ++printing_.polls;
      if (printing_.ready && printing_.polls_left > 0) --printing_.polls_left;
      messages_.insert(t_.display().text().row_text(25).substr(22, 42));
      return printing_.polls_left > 0;
    });
  }
  void finish() { finish_printing_at_exit(*t_.console, printing_.hooks(), 0x70); }
  bool shown(std::string_view text) const {
    std::string field(text);
    field.resize(42, ' ');
    return messages_.contains(field);
  }

  testing::TestConsole t_;
  FakePrinting printing_;
  std::set<std::string> messages_;
};

TEST_F(PrintExitTest, NothingUnderWayEndsAtOnceButHoldsTheQueue) {
  finish();
  EXPECT_TRUE(printing_.held);
  EXPECT_EQ(printing_.polls, 0);
}

TEST_F(PrintExitTest, PictureUnderWayIsSentToItsLastByteWhileRowTwentyFiveSaysSo) {
  printing_.polls_left = 500;
  finish();
  EXPECT_EQ(printing_.polls_left, 0);
  EXPECT_EQ(printing_.give_ups, 0);
  EXPECT_TRUE(shown(kFinishingPrintText));
}

TEST_F(PrintExitTest, BusyPrinterIsWaitedForWithoutSpinning) {
  printing_.polls_left = 10;
  printing_.ready = false;
  t_.console->set_tick([this] {
    if (t_.clock->seconds() > 5) printing_.ready = true;  // the printer comes back
  });
  const double start = t_.clock->seconds();
  finish();
  EXPECT_EQ(printing_.polls_left, 0);
  // The loop waited for the printer: time passed, in waits of 50 ms (a few polls each).
  EXPECT_GT(t_.clock->seconds() - start, 5.0);
  EXPECT_LT(printing_.polls, 200 * (t_.clock->seconds() - start));
}

TEST_F(PrintExitTest, EscGivesUpAndEndsThePageASecondEscLeavesAtOnce) {
  printing_.polls_left = 100000;
  printing_.ready = false;
  t_.input->push_key(platform::keys::kEsc);
  t_.console->set_tick([this] { printing_.ready = true; });
  finish();
  EXPECT_EQ(printing_.give_ups, 1);
  EXPECT_EQ(printing_.polls_left, 0) << "the end-of-picture bytes went out";
  EXPECT_TRUE(shown(kEndingPrintText));

  // A printer that takes nothing at all: the second Esc ends the wait.
  printing_ = FakePrinting{.polls_left = 100000, .ready = false};
  t_.console->set_tick({});
  t_.input->push_key(platform::keys::kEsc);
  t_.input->push_key(platform::keys::kEsc);
  finish();
  EXPECT_EQ(printing_.give_ups, 1);
  EXPECT_GT(printing_.polls_left, 0);
}

TEST_F(PrintExitTest, WithNoInputLeftThePictureStillFinishesUnlessThePrinterStalls) {
  t_.input->push(platform::InputEvent{platform::InputKind::Quit, 0, 0, 0});
  t_.console->keys().read_key();  // the input has ended
  ASSERT_TRUE(t_.console->quit_requested());

  printing_.polls_left = 300;
  finish();
  EXPECT_EQ(printing_.polls_left, 0);
  EXPECT_EQ(printing_.give_ups, 0) << "the end of the input is no Esc";

  printing_ = FakePrinting{.polls_left = 100, .ready = false};
  finish();
  EXPECT_GT(printing_.polls_left, 0);
  EXPECT_EQ(printing_.printer_waits, static_cast<int>(kStalledPrinterSeconds));
}

}  // namespace
}  // namespace qvr::output
