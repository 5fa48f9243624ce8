/*
 * Drives the dialog with scripted keys and clicks and checks the outcome, the record, the screen
 * and the saved file. Since the dialog blocks until it is closed, each test queues its whole input
 * first and then calls run(). A look at the open window is taken by queueing F1, whose help
 * handler stores a copy of the screen. Focus starts on "Ok", so key scripts count their Tabs from
 * there, through "Cancel" and "Save" to the first option group.
 */
#include "main/comms/change_parameters_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "main/ui/canvas.h"
#include "main/ui/ui_test_support.h"
#include "platform/display_adapter.h"
#include "platform/key_codes.h"
#include "platform/png_writer.h"
#include "testkit/cells.h"
#include "testkit/screen_shot.h"
#include "testkit/temp_directory.h"

namespace qvr::comms {
namespace {

namespace fs = std::filesystem;
namespace keys = platform::keys;
using testkit::cells;

// Screen row and column of a window line and column (window inside from row 4, column 4).
constexpr int row(int line) { return 3 + line; }
constexpr int col(int column) { return 3 + column; }

// Member order matters: directory_ is taken from temp_, and ui_ is built on adapter_ and input_,
// so those must be declared first.
class ChangeParametersTest : public ::testing::Test {
 protected:
  ChangeParametersTest() {
    // Called from inside the running dialog, so the topic and the screen are recorded as they are
    // while the window is open.
    ui_.on_help = [this] {
      help_topics_.push_back(help_topic_);
      shots_.push_back(adapter_.text());
      if (!png_.empty()) {
        testkit::save_shot(adapter_, png_);
      }
    };
    config_ = shell::default_config();
  }
  ParametersOutcome run() { return run_change_parameters(ui_, config_, directory_, help_topic_); }
  // Read in binary mode to get the exact bytes. A file that does not exist gives an empty vector.
  std::vector<std::uint8_t> saved_file() const {
    std::ifstream in(directory_ / "433QVR.CNF", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  testkit::TempDirectory temp_{"params"};
  fs::path directory_ = temp_.path();
  platform::DisplayAdapter adapter_;
  ui::testing::ScriptedInput input_;
  ui::Context ui_{adapter_.text(), input_};
  shell::ConfigRecord config_;
  // Starts at 1, different from the dialog's topic 2, so that both the change and the return can
  // be seen.
  int help_topic_ = 1;
  std::vector<int> help_topics_;
  std::vector<platform::TextBuffer> shots_;
  std::string png_;  // the picture F1 writes
};

TEST_F(ChangeParametersTest, ShowsTheStoredParametersInTheirFramesAndFields) {
  // Choices are set away from the first option, so a group that ignored its stored value would
  // show the wrong bullet.
  config_.modem.init_choice = 3;
  config_.modem.init_file_name = shell::padded_field("HAYES.INI", 12);
  config_.modem.baud_index = 3;
  config_.modem.port = 2;
  config_.dial_method = 2;
  config_.phone_number = shell::padded_field("1 800 555 0134", 64);
  // Taken before the window opens, to compare with the screen after it has closed.
  const platform::TextBuffer before = adapter_.text();
  png_ = "change_parameters.png";
  // F1 takes the shot and leaves the window open; Esc then ends the run.
  input_.key(keys::kF1);
  input_.key(keys::kEsc);
  EXPECT_EQ(run(), ParametersOutcome::Cancelled);
  ASSERT_EQ(shots_.size(), 1u);
  const platform::TextBuffer& s = shots_[0];
  EXPECT_EQ(help_topics_, std::vector<int>{2});
  EXPECT_EQ(help_topic_, 1);

  EXPECT_EQ(cells(s, row(0), col(10), 16), " DIRECT CONNECT ");
  EXPECT_EQ(cells(s, row(0), col(48), 15), " MODEM CONNECT ");
  EXPECT_EQ(cells(s, row(1), col(6), 24), " Channel Initialization ");
  EXPECT_EQ(cells(s, row(1), col(44), 22), " Modem Initialization ");
  EXPECT_EQ(cells(s, row(8), col(9), 6), " Baud ");
  EXPECT_EQ(cells(s, row(8), col(23), 6), " Port ");
  EXPECT_EQ(cells(s, row(8), col(64), 6), " Dial ");
  EXPECT_EQ(cells(s, row(14), col(48), 14), " Phone Number ");
  EXPECT_EQ(s.cell(row(14), col(0)).character, ui::box::kBottomLeft);
  EXPECT_EQ(s.cell(row(19), col(73)).character, ui::box::kBottomRight);
  EXPECT_EQ(cells(s, row(18), col(11), 13), "< Help = F1 >");
  EXPECT_EQ(cells(s, row(16), col(2), 6), "< Ok >");
  EXPECT_EQ(cells(s, row(16), col(12), 10), "< Cancel >");
  EXPECT_EQ(cells(s, row(16), col(26), 8), "< Save >");
  EXPECT_EQ(cells(s, row(15), col(39), 7), "Prefix:");
  EXPECT_EQ(cells(s, row(17), col(39), 7), "Number:");

  // The stored choices: direct None, 9600, COM1; modem File, 4800, COM2, Pulse.
  const auto selected = [&](int line, int column) {
    // An option is drawn as "( ) label" from its column on, so the mark sits one cell to the right
    // of it.
    return s.cell(row(line), col(column) + 1).character == ui::box::kBullet;
  };
  EXPECT_TRUE(selected(2, 2));
  EXPECT_TRUE(selected(12, 7));
  EXPECT_TRUE(selected(9, 22));
  EXPECT_TRUE(selected(6, 39));
  EXPECT_TRUE(selected(11, 39));
  EXPECT_TRUE(selected(10, 51));
  EXPECT_TRUE(selected(10, 63));
  EXPECT_FALSE(selected(9, 63));
  EXPECT_EQ(cells(s, row(4), col(39), 11), "( ) String:");
  // Texts without their trailing blanks; the field is 13 cells.
  EXPECT_EQ(cells(s, row(6), col(51), 13), "HAYES.INI    ");
  EXPECT_EQ(cells(s, row(4), col(51), 20), "ATZ                 ");
  EXPECT_EQ(cells(s, row(17), col(47), 24), "1 800 555 0134          ");
  // The cursor is shown on "Ok" while the window is open, hidden after it.
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_FALSE(adapter_.text().cursor_visible());
  // Equal dumps mean that closing the window put back everything it had covered.
  EXPECT_EQ(adapter_.text().dump(), before.dump());
}

TEST_F(ChangeParametersTest, OkKeepsOptionsAndTextsForTheRun) {
  // Tab order from "Ok": Cancel, Save, group 1, field 1, field 2, group 2 ...
  input_.keys({keys::kTab, keys::kTab, keys::kTab});  // group 1
  // Moving within a group also selects: one step down from "None" makes choice 2, "String:".
  input_.key(keys::kDown);                            // String
  input_.key(keys::kTab);                             // field 1
  input_.text("AT&F");
  input_.key(keys::kEnter);  // field 2
  input_.text("chan.ini");
  input_.key(keys::kEnter);  // the direct baud group
  input_.key(keys::kDown);   // 9600 wraps to 1200
  input_.key(keys::kTab);    // group 3
  // COM1 is the first of two, so Up wraps round to the last.
  input_.key(keys::kUp);     // COM2
  // The six stops are modem initialization, its string, its file name, modem baud, modem port and
  // dial.
  input_.keys({keys::kTab, keys::kTab, keys::kTab, keys::kTab, keys::kTab, keys::kTab});  // group 7
  input_.key(keys::kDown);                                                                // Pulse
  input_.key(keys::kTab);                                                                 // prefix
  input_.text("9,");
  input_.key(keys::kEnter);  // number
  input_.text("555 0134");
  input_.key(keys::kEnter);  // Ok
  // The Enter before this one only moved the focus from the number field to "Ok"; this one presses
  // it.
  input_.key(keys::kEnter);
  EXPECT_EQ(run(), ParametersOutcome::Kept);

  EXPECT_EQ(config_.direct.init_choice, 2);
  EXPECT_EQ(config_.direct.init_string, shell::padded_field("AT&F", 128));
  EXPECT_EQ(config_.direct.init_file_name, "CHAN.INI    ");  // upper-cased, padded
  // The default was choice 4, 9600, and one step down wrapped it to 1.
  EXPECT_EQ(config_.direct.baud_index, 1);
  EXPECT_EQ(config_.direct.port, 2);
  EXPECT_EQ(config_.dial_method, 2);
  EXPECT_EQ(config_.phone_prefix, shell::padded_field("9,", 64));
  EXPECT_EQ(config_.phone_number, shell::padded_field("555 0134", 64));
  // Left once, every field was copied: the never-set ones are blanks now.
  EXPECT_EQ(config_.modem.init_file_name, std::string(12, ' '));
  // "Ok" changes the record in memory and writes no file.
  EXPECT_FALSE(fs::exists(directory_ / "433QVR.CNF"));
}

TEST_F(ChangeParametersTest, OptionsOnlyLeaveNeverSetTextsAsZeroBytes) {
  // Five cells past the option's column is inside the label "2400", so this also covers clicks
  // beside the brackets.
  input_.click(row(10), col(39) + 5);  // modem baud 2400
  input_.click(row(16), col(2) + 2);   // Ok
  EXPECT_EQ(run(), ParametersOutcome::Kept);
  EXPECT_EQ(config_.modem.baud_index, 2);
  // The focus went from "Ok" to an option group and back without leaving an edit field, so no text
  // was copied and the zero bytes remain.
  EXPECT_EQ(config_.direct.init_string, std::string(128, '\0'));
  EXPECT_EQ(config_.phone_number, std::string(64, '\0'));
}

TEST_F(ChangeParametersTest, CancelAndEscPutEveryParameterBack) {
  const shell::ConfigRecord original = config_;
  // The value 0 stands for a click on "Cancel"; the other pass closes with the Esc key.
  for (const int closing : {0, keys::kEsc}) {
    // Three Tabs reach the first group, Down picks "String:", and the last Tab enters the direct
    // string field.
    input_.keys({keys::kTab, keys::kTab, keys::kTab, keys::kDown, keys::kTab});
    input_.text("typed");
    input_.key(keys::kTab);  // leaves the field: the texts are copied
    input_.key(keys::kTab);
    input_.key(keys::kDown);
    if (closing == 0) {
      input_.click(row(16), col(12) + 3);  // Cancel
    } else {
      input_.key(closing);
    }
    EXPECT_EQ(run(), ParametersOutcome::Cancelled);
    // Comparing whole records covers texts and options alike, and gives the second pass the same
    // starting values as the first.
    EXPECT_EQ(config_, original);
  }
}

TEST_F(ChangeParametersTest, SaveWritesTheWholeRecord) {
  input_.keys({keys::kTab, keys::kTab});  // Save
  input_.key(keys::kEnter);
  EXPECT_EQ(run(), ParametersOutcome::Saved);
  const std::vector<std::uint8_t> bytes = saved_file();
  // The size must be asserted before the comparison below, which takes its length from bytes
  // alone.
  ASSERT_EQ(bytes.size(), 422u);
  const auto expected = shell::encode_config(config_);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin()));
  // Nothing was edited, so the file must decode to the defaults, zero-filled texts included.
  EXPECT_EQ(shell::decode_config(bytes), shell::default_config());

  // A directory that cannot be written: the user is told, the edits stay for the run.
  directory_ /= "missing";
  input_.keys({keys::kTab, keys::kTab});
  input_.key(keys::kEnter);
  // This key is for the alert that reports the failed write.
  input_.key(' ');
  EXPECT_EQ(run(), ParametersOutcome::SaveFailed);
}

}  // namespace
}  // namespace qvr::comms
