/*
 * Drives the three setups editors through scripted keys and clicks against an in-memory screen, a
 * recording printer and a virtual clock. Each test queues its whole script first and then calls
 * the editor, which consumes it; the checks passed to then() run at their place in the script,
 * while the window is still open. A script has to end with something that closes the editor,
 * because results are checked after the call returns. What an edit left behind is read from the
 * data or setup copy that was passed in.
 */
#include <gtest/gtest.h>

#include "main/comms/remote_setups_test_support.h"
#include "main/comms/setup_channel_editor.h"
#include "main/comms/setup_main_editor.h"
#include "main/comms/setup_sensor_editor.h"
#include "main/ui/context.h"
#include "platform/key_codes.h"
#include "testkit/cells.h"

namespace qvr::comms {
namespace {

namespace keys = platform::keys;
using testing::DialogInput;

// Setup 1: A on I5 with high 5000, B on I30, C on VH, D OFF; frequency 0.5 Hz.
SetupsData sample_setups() {
  SetupsData data;
  MainSetup& s = data.main_setup(1);
  const std::uint8_t bytes[] = {0xA0, 0xA1, 0x84, 0x06};
  for (int c = 0; c < 4; ++c) {
    ChannelSetup& ch = s.channels[static_cast<std::size_t>(c)];
    ch.channel_byte = bytes[c];
    // All channels share these raw values, so what differs between columns comes from the range
    // alone: 24000 shows as 24.00 on I5 and 2400 on VH.
    ch.raw = {5000, 1000, 100, 24000, 500};
  }
  s.frequency_tenths = 5;
  data.sensor(1) = {100, -20, "DEG C ", 25};
  data.sensor_status = 0x0001;
  return data;
}

class SetupEditorsTest : public ::testing::Test {
 protected:
  std::string cells(int row, int column, int count) const {
    return testkit::cells(screen_, row, column, count);
  }
  // A window's inside line as text, from its first inside column.
  std::string line(int row, int first_column, int width) const {
    return cells(row, first_column, width);
  }
  std::string printed() const { return {printer_.bytes().begin(), printer_.bytes().end()}; }

  platform::VirtualClock clock_;
  platform::TextBuffer screen_;
  DialogInput input_{clock_, screen_};
  ui::Context ui_{screen_, input_, &clock_};
  int help_topic_ = 1;
  platform::RecordingPrinterPort printer_;
  // The topic and the printer are shared with the fixture, so tests see what an editor did to
  // them. The pause only moves the virtual clock, so waiting for the printer costs no real time.
  SetupEditorContext editor_{ui_, "432", help_topic_, &printer_,
                             [this](double seconds) { clock_.advance(seconds); }};
  SetupsData data_ = sample_setups();
};

TEST_F(SetupEditorsTest, MainSetupsWindowShowsTheActiveSetupByChannel) {
  int number = 1;
  input_.then([&] {
    testing::save_screen_png(screen_, "setups_main.png");
    EXPECT_NE(cells(10, 42, 34).find("Remote 432 Main Setups"), std::string::npos);
    EXPECT_EQ(line(11, 43, 33), "Setup Number 01 < \x19 > < \x18 >      ");
    EXPECT_EQ(line(12, 43, 33), "Channel  < A > < B > < C > < D > ");
    EXPECT_EQ(line(13, 43, 33), "Range     I5    I30   VH    OFF  ");
    EXPECT_EQ(line(14, 43, 33), "Hi Limit  5.00  50.0   500  50.0 ");
    EXPECT_EQ(line(15, 43, 33), "Lo Limit  1.00  10.0   100  10.0 ");
    EXPECT_EQ(line(16, 43, 33), "Sensit.   0.10   1.0    10   1.0 ");
    EXPECT_EQ(line(17, 43, 33), "Impulse  24.00 240.0  2400 240.0 ");
    EXPECT_EQ(line(18, 43, 33), "Wave      0.50   5.0    50   5.0 ");
    EXPECT_EQ(line(19, 43, 33), "Frequency  0.5 (All Channels)    ");
    EXPECT_EQ(line(20, 43, 33), "< Activate > < Print > < Exit >  ");
    EXPECT_EQ(help_topic_, kMainSetupsHelpTopic);
    EXPECT_TRUE(screen_.cursor_visible());
  });
  input_.key(keys::kEsc);
  EXPECT_EQ(run_main_setups_editor(editor_, data_, number).end, EditorEnd::Escape);
  // Opening set the topic to the window's own; leaving must put the caller's page back.
  EXPECT_EQ(help_topic_, 1);
}

TEST_F(SetupEditorsTest, PagingWrapsAndExitEscAndActivateLeaveTheirNumbers) {
  // Esc keeps the number paged to, while Exit returns the one the editor started with: 3 goes up
  // to 5 and comes back as 3. Enter without any Tab presses Exit, so the seven Tabs run through
  // controls 4 to 9 and land on Activate.
  const struct {
    std::vector<int> keys;
    int start;
    EditorEnd end;
    int number_after;
  } cases[] = {
      {{keys::kUp, keys::kEsc}, 16, EditorEnd::Escape, 1},
      {{keys::kPageDown, keys::kEsc}, 1, EditorEnd::Escape, 16},
      {{keys::kPageUp, keys::kPageUp, keys::kEnter}, 3, EditorEnd::Exit, 3},  // Exit: back
      {{keys::kUp, keys::kTab, keys::kTab, keys::kTab, keys::kTab, keys::kTab, keys::kTab,
        keys::kTab, keys::kEnter},
       16,
       EditorEnd::Activate,
       1},  // Tab goes 4 to 9 and wraps to 1
  };
  for (const auto& c : cases) {
    for (int k : c.keys) input_.key(k);
    int number = c.start;
    const EditorOutcome outcome = run_main_setups_editor(editor_, data_, number);
    EXPECT_EQ(outcome.end, c.end) << c.start;
    EXPECT_EQ(number, c.number_after) << c.start;
    EXPECT_EQ(outcome.activate, c.end == EditorEnd::Activate);
    // Paging and activating change no stored value, so the block need not go back.
    EXPECT_FALSE(outcome.send_needed);
  }
}

TEST_F(SetupEditorsTest, ArrowButtonsPageByClick) {
  int number = 2;
  input_.click(11, 60);  // the down arrow at window (1,18)
  input_.then([&] { EXPECT_EQ(cells(11, 56, 2), "01"); });
  // The down arrow took 2 to 1, so two steps up end on 3, which Esc keeps.
  input_.click(11, 66);  // the up arrow at (1,24)
  input_.click(11, 66);
  input_.key(keys::kEsc);
  run_main_setups_editor(editor_, data_, number);
  EXPECT_EQ(number, 3);
}

TEST_F(SetupEditorsTest, ChannelWindowRescalesOnAnotherRangeAndSavesRawValues) {
  int number = 1;
  input_.key('a');
  input_.then([&] {
    testing::save_screen_png(screen_, "setups_channel.png");
    EXPECT_NE(cells(11, 43, 34).find("Channel A Setup"), std::string::npos);
    EXPECT_EQ(line(12, 44, 14), "Setup Number 1");
    EXPECT_EQ(cells(14, 56, 8), "Hi Limit");
    EXPECT_EQ(cells(14, 68, 5), " 5.00");
    EXPECT_EQ(cells(19, 68, 3), "0.5");
    EXPECT_EQ(help_topic_, kChannelSetupHelpTopic);
  });
  // No field has the focus when the window opens, so Down moves the range.
  input_.key(keys::kDown);  // I30: raw kept
  input_.then([&] { EXPECT_EQ(cells(14, 68, 5), " 50.0"); });
  input_.keys({keys::kDown, keys::kDown});  // I3K
  input_.then([&] {
    EXPECT_EQ(cells(14, 68, 5), " 5000");
    EXPECT_EQ(cells(17, 68, 5), "24000");
  });
  input_.keys({keys::kUp, keys::kUp, keys::kUp});                 // back to I5
  // The first Tab enters field 1, so four reach field 4 and topic 13 + 4.
  input_.keys({keys::kTab, keys::kTab, keys::kTab, keys::kTab});  // field 4: impulse
  input_.then([&] { EXPECT_EQ(help_topic_, kChannelSetupHelpTopic + 4); });
  input_.text("61.2");
  input_.keys({keys::kEnter, keys::kEnter});  // to field 6
  // Above the 9.9 Hz maximum, so the value is replaced when Enter leaves the field.
  input_.text("12");
  input_.key(keys::kEnter);  // to Save, taking the fields
  input_.then([&] {
    EXPECT_EQ(cells(17, 68, 5), "61.20");
    EXPECT_EQ(cells(19, 68, 3), "9.9");
  });
  input_.key(keys::kEnter);  // Save
  // The main window is in front again and must show the saved impulse in column A.
  input_.then([&] { EXPECT_EQ(cells(17, 52, 5), "61.20"); });
  input_.key(keys::kEsc);
  const EditorOutcome outcome = run_main_setups_editor(editor_, data_, number);
  EXPECT_EQ(outcome.end, EditorEnd::Escape);
  // Save wrote into the data at once; leaving the main window with Esc does not undo it.
  const ChannelSetup& a = data_.main_setup(1).channels[0];
  EXPECT_EQ(a.channel_byte, 0xA0);
  EXPECT_EQ(a.raw_of(SetupValue::HighLimit), 5000);
  EXPECT_EQ(a.raw_of(SetupValue::Impulse), 61200);
  EXPECT_EQ(data_.main_setup(1).frequency_tenths, 99);
}

TEST_F(SetupEditorsTest, ChannelValuesArePulledIntoTheRangeLimits) {
  MainSetup setup = data_.main_setup(1);
  // On I3K shown and raw values are equal, so the limits seen on screen are the raw ones: 7240, 0
  // and 10.
  setup.channels[2].channel_byte = 0xA3;  // C on I3K
  input_.keys({keys::kTab});              // field 1
  input_.text("9999");
  input_.key(keys::kDown);
  input_.text("-5");
  input_.key(keys::kDown);
  input_.text("0");
  input_.key(keys::kDown);
  input_.then([&] {
    EXPECT_EQ(cells(14, 68, 5), " 7240");
    EXPECT_EQ(cells(15, 68, 5), "    0");
    EXPECT_EQ(cells(16, 68, 5), "   10");
  });
  input_.keys({keys::kDown, keys::kDown});  // frequency
  input_.text("0");
  input_.key(keys::kEnter);  // Save has the focus now
  input_.then([&] { EXPECT_EQ(cells(19, 68, 3), "0.1"); });
  input_.key(keys::kEnter);
  ASSERT_TRUE(run_channel_editor(editor_, setup, 1, 2));
  const ChannelSetup& c = setup.channels[2];
  EXPECT_EQ(c.raw_of(SetupValue::HighLimit), 7240);
  EXPECT_EQ(c.raw_of(SetupValue::LowLimit), 0);
  EXPECT_EQ(c.raw_of(SetupValue::Sensitivity), 10);
  EXPECT_EQ(setup.frequency_tenths, 1);
}

TEST_F(SetupEditorsTest, SavedRangesGiveTheirChannelBytes) {
  // Nine Downs pass the end of the list and must stay on OFF.
  const struct {
    int downs;  // from I5
    std::uint8_t byte;
  } cases[] = {{0, 0xA0}, {1, 0xA1}, {3, 0xA3}, {4, 0x84}, {5, 0x95}, {6, 0x06}, {9, 0x06}};
  for (const auto& c : cases) {
    MainSetup setup = data_.main_setup(1);
    for (int i = 0; i < c.downs; ++i) input_.key(keys::kDown);
    input_.click(21, 58);  // "Save" at window (10,14)
    ASSERT_TRUE(run_channel_editor(editor_, setup, 1, 0)) << c.downs;
    EXPECT_EQ(setup.channels[0].channel_byte, c.byte) << c.downs;
    // Each step multiplies the shown value by a divisor ratio; rounding on Save brings it back to
    // exactly 5000.
    EXPECT_EQ(setup.channels[0].raw_of(SetupValue::HighLimit), 5000) << c.downs;
  }
}

TEST_F(SetupEditorsTest, CancelAndEscDropTheChannelEdits) {
  // 0 stands for a click on Cancel. By then the range and a field have been edited, but the edits
  // live in the window's own copy and the setup stays untouched.
  for (int leave : {0, keys::kEsc}) {
    MainSetup setup = data_.main_setup(1);
    input_.key(keys::kDown);
    input_.key(keys::kTab);
    input_.text("3");
    if (leave == 0) {
      input_.click(21, 67);  // "Cancel"
    } else {
      input_.key(keys::kEsc);
    }
    EXPECT_FALSE(run_channel_editor(editor_, setup, 1, 0));
    EXPECT_EQ(setup.channels[0].channel_byte, 0xA0);
    EXPECT_EQ(setup.channels[0].raw_of(SetupValue::HighLimit), 5000);
  }
}

TEST_F(SetupEditorsTest, ASavedChannelMakesActivateSendAndExitSendNothing) {
  // Enter stands for a click on Activate here and 0 for Esc. Save is clicked without any edit and
  // still counts as a change, so Activate sends; after Esc the same change reports nothing to
  // send.
  for (int last : {keys::kEnter, 0}) {
    // A copy per pass keeps the first Save out of the second run.
    SetupsData data = data_;
    int number = 1;
    input_.key('B');
    input_.click(21, 58);  // "Save"
    if (last == 0) {
      input_.key(keys::kEsc);
    } else {
      input_.click(20, 45);  // "Activate"
    }
    const EditorOutcome outcome = run_main_setups_editor(editor_, data, number);
    EXPECT_EQ(outcome.send_needed, last != 0);
    EXPECT_EQ(outcome.activate, last != 0);
  }
}

TEST_F(SetupEditorsTest, PrintSendsTheShownSetupAsTextLines) {
  int number = 1;
  input_.click(20, 58);  // "Print"
  input_.key(keys::kEsc);
  run_main_setups_editor(editor_, data_, number);
  // The heading and the last line carry a line feed of their own before the CR LF, which leaves a
  // blank line after each.
  EXPECT_EQ(printed(),
            "Setup Number 1\n\r\n"
            "Channel      A     B     C     D\r\n"
            "Range      I5    I30   VH    OFF  \r\n"
            "Hi Limit   5.00  50.0   500  50.0\r\n"
            "Lo Limit   1.00  10.0   100  10.0\r\n"
            "Sensit.    0.10   1.0    10   1.0\r\n"
            "Impulse   24.00 240.0  2400 240.0\r\n"
            "Wave       0.50   5.0    50   5.0\r\n"
            "Frequency 0.5 (All Channels)\n\r\n");
}

TEST_F(SetupEditorsTest, APrinterThatTakesNothingIsReported) {
  printer_.set_ready(false);
  int number = 1;
  input_.click(20, 58);
  input_.then([&] { EXPECT_NE(input_.screen_text().find(kPrinterNotReady), std::string::npos); });
  input_.key(keys::kSpace);
  input_.key(keys::kEsc);
  const double start = clock_.seconds();
  run_main_setups_editor(editor_, data_, number);
  EXPECT_TRUE(printer_.bytes().empty());
  // The time comes from the pause callback: the printer is tried until the patience has run out on
  // the virtual clock.
  EXPECT_NEAR(clock_.seconds() - start, kPrinterPatienceSeconds, 0.5);
}

TEST_F(SetupEditorsTest, SensorWindowShowsTheChannelAndPrintsIt) {
  input_.then([&] {
    testing::save_screen_png(screen_, "setups_sensor.png");
    EXPECT_NE(cells(10, 42, 33).find("Remote 432 Sensor Setups"), std::string::npos);
    EXPECT_EQ(line(11, 43, 25), "Sensor Channel S1  < \x18 > ");
    EXPECT_EQ(line(13, 43, 14), "Status  (\x07) On");
    EXPECT_EQ(line(14, 43, 15), "        ( ) Off");
    EXPECT_EQ(line(15, 43, 21), "Span Value...... 100 ");
    EXPECT_EQ(line(16, 43, 21), "Zero Value...... -20 ");
    EXPECT_EQ(line(17, 43, 23), "Units........... DEG C ");
    EXPECT_EQ(line(18, 43, 22), "Sensitivity..... 2.5% ");
    EXPECT_EQ(line(19, 43, 27), "    -Tab Key Selects Field-");
    EXPECT_EQ(help_topic_, kSensorSetupsHelpTopic);
  });
  input_.click(20, 58);  // "Print"
  input_.key(keys::kEsc);
  EXPECT_EQ(run_sensor_setups_editor(editor_, data_).end, EditorEnd::Escape);
  // The print-out spaces numbers differently from the window: a positive span has a blank where
  // the minus of the zero value stands.
  EXPECT_EQ(printed(),
            "Sensor Channel S1\n\r\n"
            "Status ON\r\n"
            "Span Value...... 100 \r\n"
            "Zero Value......-20 \r\n"
            "Units........... DEG C \r\n"
            "Sensitivity.....2.5%\n\r\n");
}

TEST_F(SetupEditorsTest, TurningASensorOnMakesActivateSendAndActivate) {
  // Tab from Exit: up arrow; Down there pages back 1 -> 8 -> 7 ... up twice to 3.
  input_.keys({keys::kTab});            // up arrow
  input_.keys({keys::kUp, keys::kUp});  // channel 3
  input_.then([&] { EXPECT_EQ(cells(11, 59, 1), "3"); });
  input_.keys({keys::kTab, keys::kTab});  // down arrow, On
  input_.key(keys::kUp);                  // status on
  input_.click(20, 45);                   // "Activate"
  const EditorOutcome outcome = run_sensor_setups_editor(editor_, data_);
  // Bit 0 was set from the start and bit 2 is sensor 3, so both together give 0x0005.
  EXPECT_EQ(data_.sensor_status, 0x0005);
  EXPECT_EQ(outcome.end, EditorEnd::Activate);
  // The status word changed, which is what asks for an activation on top of sending.
  EXPECT_TRUE(outcome.activate);
  EXPECT_TRUE(outcome.send_needed);
}

TEST_F(SetupEditorsTest, SensorFieldsAreStoredWhenLeftAndTabGoesRound) {
  // Exit -> up, down, On, Off, span.
  input_.keys({keys::kTab, keys::kTab, keys::kTab, keys::kTab, keys::kTab});
  input_.then([&] { EXPECT_EQ(help_topic_, kSensorFieldHelpTopic); });
  input_.text("-123");
  input_.key(keys::kDown);  // zero
  input_.key(keys::kDown);  // units
  input_.text("PSI");
  input_.key(keys::kEnter);  // sensitivity
  // 99999 percent would be 999990 tenths, so it is pulled to 32767, the top of the signed word.
  input_.text("99999");
  input_.key(keys::kTab);  // back to Activate
  input_.then([&] {
    EXPECT_EQ(help_topic_, kSensorSetupsHelpTopic);
    EXPECT_EQ(cells(18, 60, 5), "3276.");  // the field holds 5 characters
  });
  input_.key(keys::kEnter);  // Activate: the status is unchanged, so nothing to activate
  const EditorOutcome outcome = run_sensor_setups_editor(editor_, data_);
  const SensorEntry& s = data_.sensor(1);
  EXPECT_EQ(s.span, -123);
  EXPECT_EQ(s.zero, -20);
  // Short units are padded with blanks to the 6 characters the block holds.
  EXPECT_EQ(s.units, "PSI   ");
  // The field cuts 3276.7 to 3276., yet the stored value keeps its last digit.
  EXPECT_EQ(s.sensitivity_tenths, 32767);
  EXPECT_EQ(outcome.end, EditorEnd::Activate);
  EXPECT_TRUE(outcome.send_needed);
  EXPECT_FALSE(outcome.activate);
}

TEST_F(SetupEditorsTest, SensorArrowsWrapAndExitSendsNothing) {
  input_.click(12, 64);  // down arrow at (2,21): 1 -> 8
  input_.then([&] { EXPECT_EQ(cells(11, 59, 1), "8"); });
  // From 8 the first click wraps to 1 and the second gives 2.
  input_.click(11, 64);  // up arrow: 8 -> 1
  input_.click(11, 64);
  input_.then([&] { EXPECT_EQ(cells(11, 59, 1), "2"); });
  input_.click(14, 53);  // "Off" (already off on 2), then "On"
  input_.click(13, 53);
  input_.click(20, 68);  // "Exit"
  const EditorOutcome outcome = run_sensor_setups_editor(editor_, data_);
  EXPECT_EQ(outcome.end, EditorEnd::Exit);
  // Sensor 2 was switched on in the data, but Exit asks for neither sending nor activation.
  EXPECT_FALSE(outcome.send_needed);
  EXPECT_FALSE(outcome.activate);
}

}  // namespace
}  // namespace qvr::comms
