/*
 * Checks the date, time and site I.D. texts directly, then runs the Set menu's clock and site I.D.
 * items against a simulated analyzer. The window tests share one pattern: link, queue keys, pauses
 * and checks in script_, queue the hang-up, and let run_session play it all. Checks inside the
 * script look at the screen while the session runs; those after run_session look at the bytes and
 * commands the analyzer recorded.
 */
#include "main/comms/remote_clock.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "main/comms/remote_session_test_support.h"
#include "main/comms/remote_site_id.h"

namespace qvr::comms {
namespace {

using testing::SessionFixture;
namespace keys = platform::keys;

TEST(RemoteClockTexts, DatesGiveRemoteDayNumbersOrNothing) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> day;
  };
  // 03/01/92 is 2251: six years with the leap day of 1988 make 2191, then 31 and 29 days for
  // January and February. The neighbours 5112 and 5113 show that the count runs on unbroken from
  // 1999 into 2000.
  const Case cases[] = {
      {"01/01/86", 0},
      {"03/01/92", 2251},
      {"02/29/92", 2250},
      {"12/31/99", 5112},
      {"01/01/00", 5113},
      {"13/45/94", std::nullopt},
      {"02/29/93", std::nullopt},
      {"04/31/94", std::nullopt},
      {"12/31/85", std::nullopt},
      {"00/10/94", std::nullopt},
      {"1/2/94", std::nullopt},
      {"01-02-94", std::nullopt},
      {"", std::nullopt},
      {"ab/cd/ef", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(remote_day_from_text(c.text), c.day) << c.text;
  }
}

TEST(RemoteClockTexts, TimesGiveHundredthsOrNothing) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> hundredths;
  };
  // "0:0:1" shows that single digits are accepted in each part, and "12:" that a trailing colon is
  // not the same as leaving the minutes out.
  const Case cases[] = {
      {"13:05", 4'710'000},       {"13", 4'680'000},
      {"23:59:59", 8'639'900},    {"0:0:1", 100},
      {"24:00", std::nullopt},    {"12:60", std::nullopt},
      {"12:00:60", std::nullopt}, {"1:2:3:4", std::nullopt},
      {"", std::nullopt},         {"12:", std::nullopt},
      {"ab", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(remote_time_from_text(c.text), c.hundredths) << c.text;
  }
}

TEST(RemoteSiteIdText, LeadingBlanksGoAndTheTextIsPaddedTo42) {
  // Seven characters remain once the leading blanks are gone, so 35 blanks fill the width of 42.
  EXPECT_EQ(site_id_from_text("  PLANT 7"), std::string("PLANT 7") + std::string(35, ' '));
  EXPECT_EQ(site_id_from_text("   "), std::nullopt);
  EXPECT_EQ(site_id_from_text(""), std::nullopt);
  EXPECT_EQ(site_id_from_text(std::string(42, 'Z'))->size(), 42u);
}

class RemoteClockTest : public SessionFixture {
 protected:
  // The bytes the program sent after the last set-clock command.
  std::vector<std::uint8_t> set_clock_bytes() const {
    // Searching backwards finds the last D8h, and base() of that reverse iterator points just past
    // it, so the command byte itself is left out. A D8h inside the clock bytes would be found
    // instead, so the values a test sends must not contain one.
    const auto at =
        std::find(analyzer_.received.rbegin(), analyzer_.received.rend(), command::kSetClock);
    if (at == analyzer_.received.rend()) return {};
    return {at.base(), analyzer_.received.end()};
  }
};

TEST_F(RemoteClockTest, ShowsTheRemoteClockAndSendsTheEditedDateAndTime) {
  link();
  script_.idle(3);
  choose('S', '4');
  script_.idle(0.5).then([&] {
    save_png("remote_clock_window.png");
    EXPECT_NE(row(11).find("Remote 432 Clock"), std::string::npos) << screen();
    // Window positions count from 1 at the window's corner: the label at (2, 2) in a window at
    // (12, 48) lands on screen row 13, column 49.
    EXPECT_EQ(cells(13, 49, 8), "432 Date");
    EXPECT_EQ(cells(13, 60, 8), "12/06/94");
    EXPECT_EQ(cells(16, 49, 8), "432 Time");
    EXPECT_EQ(cells(16, 60, 8), "08:30:15");
    EXPECT_NE(row(18).find("Set"), std::string::npos);
    EXPECT_NE(row(18).find("Cancel"), std::string::npos);
  });
  // The first Enter moves to the time field, the second to Set, and the third presses it.
  script_.text("03/01/92").key(keys::kEnter).text("13:05").key(keys::kEnter).key(keys::kEnter);
  // Eight seconds cover the 1 s gap after the command and the wait of up to 5 s for the echo.
  script_.idle(8).then([&] {
    EXPECT_FALSE(shows("Remote 432 Clock"));
    EXPECT_FALSE(shows(clock_text::kSetError));
  });
  hang_up();
  run_session();
  // 13:05 is 4710000 hundredths, 47DE70h, and 03/01/92 is day 2251, 08CBh; the zeros fill the
  // unused high bytes.
  const std::vector<std::uint8_t> expected = {0x00, 0x47, 0xDE, 0x70, 0x00, 0x00, 0x08, 0xCB};
  const std::vector<std::uint8_t> sent = set_clock_bytes();
  // The range below needs eight bytes to exist. More may follow, since later commands such as the
  // hang-up are recorded too.
  ASSERT_GE(sent.size(), 8u);
  EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.begin() + 8), expected);
  EXPECT_EQ(analyzer_.clock_day, 2251);
}

TEST_F(RemoteClockTest, InvalidDateBeepsAndShowsTheRemoteDateAgain) {
  link();
  script_.idle(3);
  choose('S', '4');
  // Clears the count so that only the beep for the refused date is seen.
  script_.idle(0.5).then([&] { beeps_ = 0; });
  // There is no month 13; Tab leaves the field, which starts the check without pressing Set.
  script_.text("13/45/94").key(keys::kTab);
  script_.idle(0.01).then([&] {
    EXPECT_EQ(beeps_, 1);
    EXPECT_EQ(cells(13, 60, 8), "12/06/94");
  });
  script_.key(keys::kEsc);
  hang_up();
  run_session();
  EXPECT_EQ(analyzer_.count(command::kSetClock), 0);
}

TEST_F(RemoteClockTest, FailuresTellTheUser) {
  struct Case {
    const char* name;
    int reply_bytes;
    bool wrong_echo;
    std::string_view message;
  };
  // Twelve bytes fail as surely as none, because the clock reply must be exactly 11. The last case
  // passes the read, opens the window and fails only when the echo is compared.
  const Case cases[] = {
      {"reply of 12 bytes", 12, false, "No response from 432."},
      {"no reply", 0, false, "No response from 432."},
      {"echo differs", 11, true, clock_text::kSetError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the analyzer starts afresh or its records and settings would
    // carry over.
    analyzer_ = {};
    analyzer_.clock_reply_bytes = c.reply_bytes;
    analyzer_.wrong_clock_echo = c.wrong_echo;
    link();
    script_.idle(3);
    choose('S', '4');
    // Only this case gets as far as the window; three Enters accept the remote's own values.
    if (c.wrong_echo) {
      script_.idle(0.5);
      script_.key(keys::kEnter).key(keys::kEnter).key(keys::kEnter);
    }
    script_.idle(8).then([&] {
      EXPECT_NE(screen().find(c.message), std::string::npos) << screen();
      EXPECT_FALSE(shows("432 Date"));
    });
    // Dismisses the alert so that the session can go on to the hang-up.
    script_.key(keys::kSpace);
    hang_up();
    EXPECT_EQ(run_session(), SessionEnd::HungUp);
    EXPECT_TRUE(script_.done());
  }
}

TEST_F(RemoteClockTest, SiteIdIsSentPaddedAndTheStatusShowsIt) {
  link();
  script_.idle(3);
  choose('S', 'C');
  script_.idle(0.5).then([&] {
    save_png("remote_site_id_window.png");
    EXPECT_EQ(cells(11, 17, 16), kSiteIdLabel) << screen();
    EXPECT_NE(row(14).find("Set"), std::string::npos);
  });
  script_.key(keys::kEsc);  // does not close the window
  script_.idle(0.01).then([&] { EXPECT_TRUE(shows(kSiteIdLabel)); });
  script_.text("  PLANT 7").key(keys::kEnter);
  script_.idle(10).then([&] {
    EXPECT_FALSE(shows(kSiteIdLabel));
    EXPECT_EQ(cells(19, 15, 8), "PLANT 7 ");
  });
  hang_up();
  run_session();
  const auto at =
      std::find(analyzer_.received.begin(), analyzer_.received.end(), command::kSetSiteId);
  // Stops here if the command was never sent, as the text is copied from the bytes after it.
  ASSERT_NE(at, analyzer_.received.end());
  const std::string sent(at + 1, at + 1 + 42);
  EXPECT_EQ(sent, std::string("PLANT 7") + std::string(35, ' '));
}

TEST_F(RemoteClockTest, BlankSiteIdOnlyBeepsAndCancelSendsNothing) {
  link();
  script_.idle(3);
  choose('S', 'C');
  script_.idle(0.5).then([&] { beeps_ = 0; });
  script_.text("  ").key(keys::kEnter);
  // A blank entry closes the window as well as beeping, so the item has to be chosen again for the
  // Cancel part.
  script_.idle(0.01).then([&] {
    EXPECT_EQ(beeps_, 1);
    EXPECT_FALSE(shows(kSiteIdLabel));
  });
  choose('S', 'C');
  script_.text("PLANT 9").keys({keys::kTab, keys::kTab, keys::kEnter});  // Cancel
  hang_up();
  run_session();
  // Covers both halves of the test, the blank entry and the cancelled one.
  EXPECT_EQ(analyzer_.count(command::kSetSiteId), 0);
}

}  // namespace
}  // namespace qvr::comms
