/*
 * Runs complete link attempts against a simulated analyzer, and a simulated modem for dialed
 * links, and checks the bytes written, their times, the screens, the beeps and what is left open.
 * Each test queues idle time and keys in script_ before it calls establish(), and the virtual
 * clock makes the long waits cheap. A key queued after kPlenty arrives long after the link work
 * has ended, so it answers the alert and does not disturb the attempt. Screens, beeps and sent
 * bytes pile up in the fixture over several attempts of one test, so some tests clear them in
 * between.
 */
#include "main/comms/link_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "main/comms/link_test_support.h"
#include "main/comms/remote_protocol.h"
#include "platform/key_codes.h"

namespace qvr::comms {
namespace {

namespace keys = platform::keys;
using testing::LinkFixture;

constexpr double kPlenty = 1000;  // seconds of idle input: no key interrupts the link

// Row `row` (1-based) of a recorded screen.
std::string shot_row(const std::string& shot, int row) {
  // A dumped row takes 81 characters, 80 columns and a separator: row 14 starts at 13 * 81 = 1053.
  return shot.substr(static_cast<std::size_t>(row - 1) * 81, 80);
}

// The recorded screen that shows the text, or "".
std::string shot_with(const testing::ScreenRecorder& recorder, std::string_view text) {
  // Returns the oldest match, so clear the recorder before looking for a text that an earlier
  // attempt may have shown.
  for (const std::string& s : recorder.shots) {
    if (s.find(text) != std::string::npos) return s;
  }
  return {};
}

class DirectLinkTest : public LinkFixture {};

TEST_F(DirectLinkTest, IdentifiesTheRemoteAndLeavesTheLinkWindowOpen) {
  config_.direct.init_choice = 2;
  config_.direct.init_string = shell::padded_field("Q1W", shell::kInitStringWidth);
  script_.idle(kPlenty);
  ASSERT_TRUE(establish(LinkKind::Direct));

  // The opening carriage return, the text without its padding, two CAN bytes and one identify
  // command. No ":" appears because modem_link is false on a direct link.
  EXPECT_EQ(sent_text(), "\rQ1W\x18\x18\xD3");
  // The initialization starts 1 s after the carriage return, one character every 0.06 s.
  ASSERT_GE(sent_.size(), 4u);
  EXPECT_NEAR(sent_[1].at - sent_[0].at, 1.0, 1e-4);
  EXPECT_NEAR(sent_[2].at - sent_[1].at, 0.06, 1e-4);
  EXPECT_NEAR(sent_[3].at - sent_[2].at, 0.06, 1e-4);
  EXPECT_EQ(opened_ports_, std::vector<int>{1});
  EXPECT_EQ(opened_settings_[0].baud, 9600);
  EXPECT_FALSE(opened_settings_[0].watch_clear_to_send);

  // Window rows 10 to 14, columns 17 to 62: texts centred on its lines 2 and 5.
  EXPECT_EQ(screen().row_text(11).substr(16, 46), "   Establishing Direct Link at 9600 Baud...   ");
  // The 17 characters leave 29 blanks; the odd one goes to the right. The blanks also show that
  // the longer Esc prompt was wiped.
  EXPECT_EQ(screen().row_text(14).substr(16, 46),
            std::string(14, ' ') + "Link Established!" + std::string(15, ' '));
  EXPECT_TRUE(recorder_.showed("Press <Esc> to cancel..."));
  EXPECT_EQ(link_.unit_type, "433");
  EXPECT_FALSE(link_.unit_432);
  EXPECT_EQ(session_clock_resets_, 1);
  EXPECT_TRUE(link_.is_open());
  // Beeps come from failed identify attempts and from alerts, and this run had neither.
  EXPECT_EQ(beeps_, 0);
  // The line stays usable after the attempt for the session's exchanges.
  EXPECT_TRUE(fetch_status(*link_.line));

  release_link(link_);
  // The byte list belongs to the fixture, so it can still be read after the port is destroyed.
  EXPECT_EQ(sent_text().back(), 'X');
  EXPECT_FALSE(link_.is_open());
}

TEST_F(DirectLinkTest, InitializationTextOfEachChoice) {
  const std::filesystem::path file = directory_ / "LINK.INI";
  // Binary mode keeps the CR LF as written; the two blanks at the end are there to be stripped.
  std::ofstream(file, std::ios::binary) << "F\r\n9  ";
  struct Case {
    int choice;
    std::string string_field;
    std::string expected;  // between the opening CR and the CAN bytes
  } cases[] = {
      {1, shell::padded_field("ignored", 128), ""},
      {2, std::string(128, '\0'), ""},                // never set: zero bytes
      {2, shell::padded_field("AB C", 128), "AB C"},  // no carriage return added
      {3, "", "F\r\n9"},                              // the file, trailing blanks stripped
  };
  // One stretch of idle time serves all four links, which take a few seconds each.
  script_.idle(kPlenty);
  for (const Case& c : cases) {
    sent_.clear();
    config_.direct.init_choice = c.choice;
    config_.direct.init_string = c.string_field;
    // Only the bare name goes into the 12-character field; the directory comes from the services'
    // program_directory.
    config_.direct.init_file_name = shell::padded_field(file.filename().string(), 12);
    ASSERT_TRUE(establish(LinkKind::Direct)) << c.expected;
    EXPECT_EQ(sent_text(), "\r" + c.expected + "\x18\x18\xD3") << c.choice;
    // Without this the next establish() would release the link itself, and its "X" would land in
    // the freshly cleared record.
    release_link(link_);
  }
}

TEST_F(DirectLinkTest, FailuresBeforeTheRemoteIsAsked) {
  // A missing initialization file: the port is never opened.
  config_.direct.init_choice = 3;
  config_.direct.init_file_name = shell::padded_field("NOSUCH.INI", 12);
  const std::string before = screen().dump();
  script_.idle(kPlenty);
  // Closes the alert; establish() does not return while the alert is waiting.
  script_.key(' ');
  EXPECT_FALSE(establish(LinkKind::Direct));
  EXPECT_TRUE(recorder_.showed("Error opening file NOSUCH.INI"));
  // The text is built before open_port() is called, so the opener was not reached.
  EXPECT_TRUE(opened_ports_.empty());
  EXPECT_EQ(beeps_, 1);

  // A port that cannot be opened.
  config_.direct.init_choice = 1;
  config_.direct.port = 2;
  // The opener still notes the port number and settings, then returns an error.
  port_available_ = false;
  script_.idle(kPlenty);
  script_.key(' ');
  EXPECT_FALSE(establish(LinkKind::Direct));
  EXPECT_TRUE(recorder_.showed("Error opening device at COM2:"));
  // The count runs on from the first failure: one alert beep for each.
  EXPECT_EQ(beeps_, 2);
  EXPECT_FALSE(link_.is_open());
  EXPECT_EQ(screen().dump(), before);  // no window left
}

TEST_F(DirectLinkTest, EscAndWriteFailureWhileSendingTheInitialization) {
  config_.direct.init_choice = 2;
  config_.direct.init_string = shell::padded_field("ABCDEFGH", shell::kInitStringWidth);
  // "A" goes out at 1.00 s and "B" at 1.06 s, so an Esc at 1.1 s falls in the gap after "B" and is
  // seen when that gap ends.
  script_.idle(1.1);  // past the first character
  script_.key(keys::kEsc);
  script_.idle(kPlenty);
  script_.key(' ');
  EXPECT_FALSE(establish(LinkKind::Direct));
  EXPECT_TRUE(recorder_.showed("<Esc> was hit! Link Aborted."));
  EXPECT_EQ(sent_text().find('\x18'), std::string::npos);  // the remote was never asked
  EXPECT_EQ(beeps_, 1);

  sent_.clear();
  on_write = [this](platform::MemorySerialPort& port) {
    // The hook runs after the byte is recorded, so "\rAB" is complete when failures begin, and "C"
    // is the first write to fail.
    if (sent_.size() == 3) port.set_write_failure(true);
  };
  script_.idle(kPlenty);
  script_.key(' ');
  EXPECT_FALSE(establish(LinkKind::Direct));
  EXPECT_TRUE(recorder_.showed("Error initializing channel."));
  EXPECT_EQ(sent_text(), "\rAB");
  EXPECT_FALSE(link_.is_open());
}

TEST_F(DirectLinkTest, IdentificationFailsAfterThreeAttempts) {
  // Bytes are still recorded, but nothing is delivered back.
  silent_ = true;
  script_.idle(kPlenty);
  script_.key(' ');
  const double start = clock_.seconds();
  EXPECT_FALSE(establish(LinkKind::Direct));
  // CR, 1 s, CAN CAN, 1 s, then three identify commands 7 s apart, then the hang-up.
  EXPECT_EQ(sent_text(), "\r\x18\x18\xD3\xD3\xD3X");
  // The carriage return and the two CAN bytes are entries 0 to 2, so 3 and 4 are the first two
  // identify commands.
  EXPECT_NEAR(sent_[4].at - sent_[3].at, 7.0, 1e-4);
  EXPECT_NEAR(sent_.back().at - start, 1 + 1 + 21, 1e-4);
  const std::string alert = shot_with(recorder_, "Comm Failure! Check 'Communicate Parameters'.");
  ASSERT_FALSE(alert.empty());
  EXPECT_NE(alert.find("Press space bar to continue..."), std::string::npos);
  EXPECT_EQ(beeps_, 4);  // one a failed attempt, one for the alert
  EXPECT_FALSE(link_.is_open());
}

TEST_F(DirectLinkTest, RepliesWithAWrongPrefixAreAskedForAgain) {
  // The first two replies are rejected with a beep each; the third is accepted within the limit of
  // three attempts.
  analyzer_.faults().wrong_identifies = 2;
  script_.idle(kPlenty);
  EXPECT_TRUE(establish(LinkKind::Direct));
  EXPECT_EQ(sent_text(), "\r\x18\x18\xD3\xD3\xD3");
  EXPECT_EQ(beeps_, 2);
}

TEST_F(DirectLinkTest, EscDuringIdentification) {
  silent_ = true;
  // The first identify command goes out at about 2 s and is waited on until 9 s.
  script_.idle(5);  // into the first identify wait
  script_.key(keys::kEsc);
  script_.idle(kPlenty);
  script_.key(' ');
  EXPECT_FALSE(establish(LinkKind::Direct));
  const std::string alert = shot_with(recorder_, "<Esc> was hit! Link Aborted.");
  ASSERT_FALSE(alert.empty());
  EXPECT_NE(alert.find("Press space bar to continue..."), std::string::npos);
  EXPECT_EQ(beeps_, 1);  // the attempt's beep; this alert has none
}

TEST_F(DirectLinkTest, A432IdentifiedEarlierMakesLaterDirectLinksRunAt9600) {
  // The port's peer looks analyzer_ up at each write, so the replacement answers from the first
  // byte.
  analyzer_ = qvrsim::RemoteAnalyzer(qvrsim::RemoteProfile{.unit_type = "432"});
  config_.direct.baud_index = 1;
  script_.idle(kPlenty);
  ASSERT_TRUE(establish(LinkKind::Direct));
  EXPECT_EQ(opened_settings_.back().baud, 1200);
  EXPECT_EQ(link_.unit_type, "432");
  EXPECT_TRUE(link_.unit_432);
  release_link(link_);

  ASSERT_TRUE(establish(LinkKind::Direct));
  // baud_index is still 1; the flag from the first link is what changed the rate.
  EXPECT_EQ(opened_settings_.back().baud, 9600);
  EXPECT_TRUE(recorder_.showed("Establishing Direct Link at 9600 Baud..."));
}

class ModemLinkTest : public LinkFixture {};

TEST_F(ModemLinkTest, InitializesDialsAndIdentifies) {
  use_modem();
  // Selects pulse dialing, the "P" in the "ATDP" expected below.
  config_.dial_method = 2;
  config_.phone_prefix = shell::padded_field("9,", shell::kPhoneTextWidth);
  config_.modem.baud_index = 2;
  config_.modem.port = 2;
  script_.idle(kPlenty);
  ASSERT_TRUE(establish(LinkKind::Modem));

  EXPECT_EQ(sent_text(), "\rATZ\rATE0V0S7=300X4\rAT\rATDP9,555-0134\r\x18\x18:\xD3");
  // The 19 characters of initialization text are entries 1 to 19, which gives 18 gaps. The gap
  // after the opening carriage return is left out, because modem() starts the text without a
  // pause.
  for (std::size_t i = 1; i + 1 < 20; ++i) {
    EXPECT_NEAR(sent_[i + 1].at - sent_[i].at, 0.06, 1e-4) << i;  // one character every 0.06 s
  }
  EXPECT_EQ(modem_->dialed(), "9,555-0134");
  EXPECT_EQ(opened_ports_, std::vector<int>{2});
  EXPECT_EQ(opened_settings_[0].baud, 2400);
  EXPECT_TRUE(opened_settings_[0].watch_clear_to_send);
  EXPECT_TRUE(link_.modem_link);

  // Window rows 10 to 14, columns 20 to 59.
  EXPECT_TRUE(recorder_.showed("Initializing Modem at 2400 Baud..."));
  // The dialing prefix is sent but not displayed. "Calling 555-0134..." has 19 characters, so 10
  // blanks precede it.
  EXPECT_EQ(screen().row_text(11).substr(19, 40), "          Calling 555-0134...           ");
  EXPECT_EQ(screen().row_text(14).substr(19, 40), "           Link Established !           ");
  // The modem path beeps once on success, where the direct path is silent.
  EXPECT_EQ(beeps_, 1);
}

// Only the first character decides, so "10" connects like "1". In the last case "1" has no
// carriage return: a single byte does not satisfy the two-byte wait, the 60 s run out and the
// result counts as empty.
TEST_F(ModemLinkTest, DialResults) {
  struct Case {
    const char* result;
    const char* message;  // "" for connected
  } cases[] = {
      {"1\r", ""},
      {"10\r", ""},
      {"5\r", ""},
      {"3\r", "No Answer."},
      {"6\r", "No Dialtone."},
      {"7\r", "Line Busy."},
      {"A\r", "Call Aborted."},
      {"8\r", "Modem Not Ready."},
      {"1", "Modem Not Ready."},
  };
  for (const Case& c : cases) {
    use_modem({.dial_result = c.result});
    beeps_ = 0;
    // "Modem Not Ready." is expected twice, so an older screen could otherwise satisfy the search.
    recorder_.shots.clear();
    script_.idle(kPlenty);
    // A connected case shows no alert, so a space queued for it would be left over for a later
    // one.
    if (*c.message != '\0') script_.key(' ');
    const bool linked = establish(LinkKind::Modem);
    EXPECT_EQ(linked, *c.message == '\0') << c.result;
    if (linked) {
      release_link(link_);
      continue;
    }
    // The alert stands on rows 14 to 16, columns 32 to 67, over the link window.
    const std::string alert = shot_with(recorder_, c.message);
    ASSERT_FALSE(alert.empty()) << c.result;
    const std::string row = shot_row(alert, 14).substr(31, 36);
    // The alert is 67 - 32 + 1 = 36 columns wide: the 10 characters of "No Answer." start at
    // offset 13.
    EXPECT_EQ(row.find(c.message), (36 - std::string(c.message).size()) / 2) << c.result;
    EXPECT_EQ(beeps_, 1);
    EXPECT_FALSE(link_.is_open());
  }
}

TEST_F(ModemLinkTest, AResultWithinTheFirstSecondIsDroppedAndTheWaitRunsOut) {
  // Half a second puts the connect code inside the 1 s after dialing whose input is discarded.
  use_modem({.dial_result = "1\r", .dial_seconds = 0.5});
  script_.idle(kPlenty);
  script_.key(' ');
  double dialed_at = 0;
  on_write = [&](platform::MemorySerialPort&) {
    // Holds the time at which the last byte of the dial command was written; nothing is sent after
    // it in this test.
    if (sent_text().ends_with("ATDT555-0134\r")) dialed_at = clock_.seconds();
  };
  EXPECT_FALSE(establish(LinkKind::Modem));
  EXPECT_TRUE(recorder_.showed("Modem Not Ready."));
  // 1 s of discarding, 60 s of waiting and 0.2 s of settling. It is a lower bound because the
  // clock also runs on until the space closes the alert.
  EXPECT_GE(clock_.seconds() - dialed_at, 61.2 - 1e-4);
}

TEST_F(ModemLinkTest, ModemInitializationFailures) {
  // An empty number: nothing is opened.
  config_.phone_number = std::string(64, '\0');
  script_.idle(kPlenty);
  script_.key(' ');
  EXPECT_FALSE(establish(LinkKind::Modem));
  const std::string alert = shot_with(recorder_, "Phone number must be specified.");
  ASSERT_FALSE(alert.empty());
  EXPECT_NE(alert.find("Use 'CHANGE PARAMETERS'."), std::string::npos);
  EXPECT_TRUE(opened_ports_.empty());
  config_.phone_number = shell::padded_field("   ", 64);
  script_.idle(kPlenty);
  script_.key(' ');
  EXPECT_FALSE(establish(LinkKind::Modem));
  EXPECT_TRUE(opened_ports_.empty());

  // A modem that answers "OK" in words.
  config_.phone_number = shell::padded_field("555", 64);
  use_modem({.words_only = true});
  script_.idle(kPlenty);
  script_.key(' ');
  EXPECT_FALSE(establish(LinkKind::Modem));
  const std::string error2 = shot_with(recorder_, "Error 2 initializing modem!");
  ASSERT_FALSE(error2.empty());
  EXPECT_NE(error2.find("Check Modem Parameters."), std::string::npos);
  // The answer to "AT" is checked before dialing, so no dial command may appear.
  EXPECT_EQ(sent_text().find("ATD"), std::string::npos);

  // Clear-to-send drops after the opening carriage return.
  use_modem();
  // The carriage return itself succeeds, so the port counts as opened; it is the first
  // initialization character that fails, which gives error 1 and not the COM port message.
  on_write = [](platform::MemorySerialPort& port) { port.set_clear_to_send(false); };
  script_.idle(kPlenty);
  script_.key(' ');
  EXPECT_FALSE(establish(LinkKind::Modem));
  EXPECT_TRUE(recorder_.showed("Error 1 initializing modem!"));
  EXPECT_FALSE(link_.is_open());
}

TEST_F(ModemLinkTest, EscWhileDialingSendsXAndEndsTheAttempt) {
  use_modem({.dial_result = "1\r", .dial_seconds = 30});
  // Initialization and the "AT" check take about 3 s, so the Esc at 10 s falls in the wait for the
  // dial result, well before the modem's answer 30 s after dialing.
  script_.idle(10);
  script_.key(keys::kEsc);
  script_.idle(kPlenty);
  script_.key(' ');
  EXPECT_FALSE(establish(LinkKind::Modem));
  // The one "X" comes from the Esc branch, which closes the port without a further hang-up.
  EXPECT_TRUE(sent_text().ends_with("ATDT555-0134\rX"));
  EXPECT_TRUE(recorder_.showed("<Esc> was hit!"));
  EXPECT_EQ(beeps_, 0);
  EXPECT_FALSE(link_.is_open());
}

TEST_F(ModemLinkTest, NoValidRemoteBehindTheModem) {
  use_modem();
  silent_ = false;
  // Covers all three identify attempts, while the modem still answers and connects.
  analyzer_.faults().silent_identifies = 3;
  const std::string before = screen().dump();
  // No key is queued: this failure is shown in the link window for 3 s and needs no answer.
  script_.idle(kPlenty);
  EXPECT_FALSE(establish(LinkKind::Modem));
  EXPECT_TRUE(sent_text().ends_with("\x18\x18:\xD3\xD3\xD3X"));
  const std::string shot = shot_with(recorder_, "Not A Valid Remote 431/2/3.");
  ASSERT_FALSE(shot.empty());
  EXPECT_EQ(shot_row(shot, 14).substr(19, 40), "      Not A Valid Remote 431/2/3.       ");
  // One for each failed attempt and one with the message.
  EXPECT_EQ(beeps_, 4);
  EXPECT_EQ(screen().dump(), before);  // the window is gone
}

}  // namespace
}  // namespace qvr::comms
