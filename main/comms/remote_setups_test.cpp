/*
 * Runs the two setups editors from scripted keys and clicks against a simulated remote on an
 * in-memory serial port, all on one virtual clock. Each test queues its input first, because the
 * edit call returns only when the whole dialog is over, and then checks the command letters the
 * remote saw, the bytes it took and the state of the cache. The fixture's members refer to one
 * another, so their declaration order matters.
 */
#include "main/comms/remote_setups.h"

#include <gtest/gtest.h>

#include "main/comms/remote_setups_test_support.h"
#include "main/comms/setup_block.h"
#include "main/comms/xmodem_receiver.h"
#include "platform/key_codes.h"

namespace qvr::comms {
namespace {

namespace keys = platform::keys;

// A setups block of 10 XMODEM blocks: the count in the first block, sensor 1 on, setup 1's
// channel A on I5 with a high limit of 5000, and a pattern in the bytes that are not
// interpreted.
std::vector<std::uint8_t> remote_block() {
  std::vector<std::uint8_t> block(kSetupsBlockBytes);
  // 251 is not a multiple of the 128-byte XMODEM block, so neighbouring blocks differ: the second
  // starts at 128, the third at 5. A block stored in the wrong place would show.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i % 251);
  SetupsData data;
  data.sensor_status = 0x0001;
  for (int s = 1; s <= kMainSetupCount; ++s) {
    for (ChannelSetup& c : data.main_setup(s).channels) {
      // Range code 0 (I5) with the bits 0x80 and 0x20, as channel_byte_for(0) builds it. With that
      // range's divisor of 1000, the raw 5000 below is shown as 5.00.
      c.channel_byte = 0xA0;
      c.raw = {5000, 1000, 100, 24000, 500};
    }
    data.main_setup(s).frequency_tenths = 5;
  }
  block = recompile_setups(data, block);
  // The pattern had left 4, 5, 6, 7 in these bytes, and recompile_setups does not touch the first
  // 128.
  block[4] = 0, block[5] = 0, block[6] = 0, block[7] = kSetupsXmodemBlocks;
  return block;
}

class RemoteSetupsTest : public ::testing::Test {
 protected:
  // The members are all constructed by the time this body runs, so the remote can be hooked to the
  // port here.
  RemoteSetupsTest() {
    remote_.attach(port_);
    ui_.on_beep = [this] { ++beeps_; };
  }
  bool showed(std::string_view text) const { return input_.ever_showed(text); }

  platform::VirtualClock clock_;
  platform::MemorySerialPort port_{clock_, &clock_};
  platform::TextBuffer screen_;
  testing::DialogInput input_{clock_, screen_};
  ui::Context ui_{screen_, input_, &clock_};
  bool comm_error_ = false;
  LinkLine line_{port_, clock_, toolkit_input_wait(ui_), comm_error_};
  CtrlXState ctrl_x_;
  XmodemLink xmodem_{line_.waiter(), ctrl_x_, 9600, "432", &comm_error_};
  int help_topic_ = 3;
  int active_setup_ = 2;
  int refreshes_ = 0;
  int beeps_ = 0;
  platform::RecordingPrinterPort printer_;
  RemoteSetupsServices services_{ui_,         line_,         xmodem_,   "432",
                                 help_topic_, active_setup_, &printer_, [this] { ++refreshes_; }};
  // Must stand before remote_, which is built from a copy of it; changing block_ later in a test
  // does not change what remote_ sends.
  std::vector<std::uint8_t> block_ = remote_block();
  testing::SetupsRemote remote_{block_};
  SetupsCache cache_;
};

TEST_F(RemoteSetupsTest, PagingFrom16To1ActivatesSetup1WithoutSendingAndTheBlockIsKept) {
  active_setup_ = 16;
  // Queued checks run when a dialog next waits, before the following event is handed over, so this
  // sees the editor still on setup 16.
  input_.then([&] {
    EXPECT_NE(input_.screen_text().find("Remote 432 Main Setups"), std::string::npos);
    EXPECT_NE(input_.screen_text().find("Setup Number 16"), std::string::npos);
  });
  input_.key(keys::kUp);
  input_.click(20, 45);  // "Activate"
  const double start = clock_.seconds();
  edit_main_setups(services_, cache_);
  EXPECT_EQ(remote_.commands, "H<D6>");
  // The setup number goes out less one: setup 1 is byte 0.
  EXPECT_EQ(remote_.activated, std::vector<int>{0});
  EXPECT_EQ(refreshes_, 1);
  EXPECT_EQ(active_setup_, 1);
  EXPECT_GE(clock_.seconds() - start, 7.0);  // 3 s, D6h, 3 s, the number, 1 s
  ASSERT_TRUE(cache_.valid());
  EXPECT_EQ(*cache_.block, block_);
  EXPECT_EQ(help_topic_, 3);

  // The next editing works on the kept block: nothing is asked of the remote.
  input_.key(keys::kEsc);
  edit_sensor_setups(services_, cache_);
  EXPECT_EQ(remote_.commands, "H<D6>");
  EXPECT_TRUE(showed("Remote 432 Sensor Setups"));
}

TEST_F(RemoteSetupsTest, ASavedChannelIsRecompiledAndSentBackAsTenBlocks) {
  input_.key('D');
  input_.keys({keys::kDown, keys::kDown, keys::kDown, keys::kDown});  // D: I5 -> VH
  input_.click(21, 58);                                               // "Save"
  input_.click(20, 45);                                               // "Activate"
  edit_main_setups(services_, cache_);
  EXPECT_EQ(remote_.commands, "HE<D6>");
  ASSERT_EQ(remote_.received.size(), kSetupsBlockBytes);
  std::vector<std::uint8_t> expected = block_;
  // Setup 2 starts at 228 + 64 = 292, and channel D is its fourth byte, 295. Four steps down from
  // code 0 give code 4 (VH), and with 0x80 that is 0x84. No other byte may differ, so the raw
  // values must stay as they were.
  const std::size_t setup2 = 228 + 64;
  expected[setup2 + 3] = 0x84;
  EXPECT_EQ(remote_.received, expected);
  EXPECT_EQ(*cache_.block, expected);
  EXPECT_EQ(remote_.activated, std::vector<int>{1});
}

TEST_F(RemoteSetupsTest, ExitSendsAndActivatesNothing) {
  input_.key('A');
  input_.click(21, 58);  // "Save"
  input_.click(20, 68);  // "Exit"
  edit_main_setups(services_, cache_);
  // "Save" reaches only the editor's data; without "Activate" nothing is recompiled or sent.
  EXPECT_EQ(remote_.commands, "H");
  EXPECT_EQ(refreshes_, 0);
  EXPECT_EQ(*cache_.block, block_);  // the edits were not kept
}

TEST_F(RemoteSetupsTest, ASilentRemoteGivesSetupsDataInvalidAndNoEditor) {
  // The remote still records the "H" but stays in its command mode, where the receiver's start
  // bytes are ignored.
  remote_.answer_h = false;
  input_.key(keys::kSpace);  // the transfer's own alert
  input_.then([&] {
    EXPECT_NE(input_.screen_text().find(kSetupsDataInvalid), std::string::npos);
    testing::save_screen_png(screen_, "setups_invalid.png");
  });
  // Two alerts come in turn, the transfer's and then that of fetch_block, so a second key is
  // needed.
  input_.key(keys::kSpace);
  edit_main_setups(services_, cache_);
  EXPECT_TRUE(showed(kTooManyRetries));
  EXPECT_FALSE(showed("Main Setups"));
  EXPECT_FALSE(cache_.valid());
  // showed() searches the screens of past waits, while row_text() reads the present one: the
  // progress text may have appeared but must be gone by now.
  EXPECT_FALSE(showed(kRequestingSetups) &&
               screen_.row_text(15).find("Requesting") != std::string::npos);
}

TEST_F(RemoteSetupsTest, AShortAnswerIsNotEditedAndALongOneIsUsedOnce) {
  // Nine blocks make 1152 bytes, less than the 1280 the editors need.
  remote_.blocks_to_send = 9;
  input_.key(keys::kSpace);
  edit_main_setups(services_, cache_);
  EXPECT_TRUE(showed(kSetupsDataInvalid));
  EXPECT_FALSE(showed("Main Setups"));

  block_.resize(11 * 128, 0);
  block_[7] = 11;  // the count in the first block
  testing::SetupsRemote longer(block_);
  longer.blocks_to_send = 11;
  // Takes the port over from remote_. The port's callback points at this local object, which must
  // therefore live until the editing is over.
  longer.attach(port_);
  input_.key(keys::kEsc);
  edit_main_setups(services_, cache_);
  EXPECT_TRUE(showed("Main Setups"));
  EXPECT_FALSE(cache_.valid());
}

TEST_F(RemoteSetupsTest, AFailedSendKeepsTheCacheAndStillActivates) {
  // The remote answers the first block with CAN CAN and returns to its command mode, so it can
  // still take the activation.
  remote_.cancel_receiving = true;
  // Sensor 3 on: Tab to the up arrow, two channels on, Tab twice to "On", Up.
  input_.keys({keys::kTab, keys::kUp, keys::kUp, keys::kTab, keys::kTab, keys::kUp});
  input_.click(20, 45);  // "Activate"
  input_.then([&] { EXPECT_NE(input_.screen_text().find(kSetupsDataNotSent), std::string::npos); });
  input_.key(keys::kSpace);
  const int beeps_before = beeps_;
  edit_sensor_setups(services_, cache_);
  EXPECT_TRUE(showed(kSetupsDataNotSent));
  EXPECT_GT(beeps_, beeps_before);
  EXPECT_EQ(*cache_.block, block_);
  EXPECT_EQ(remote_.activated, std::vector<int>{1});  // the active setup 2, again
  EXPECT_EQ(refreshes_, 1);
}

TEST_F(RemoteSetupsTest, ASensorTurnedOnIsSentWithItsStatusBit) {
  input_.keys({keys::kTab, keys::kUp, keys::kUp, keys::kTab, keys::kTab, keys::kUp});
  input_.click(20, 45);
  edit_sensor_setups(services_, cache_);
  ASSERT_EQ(remote_.received.size(), kSetupsBlockBytes);
  // Sensor 1 was on already (0x0001) and sensor 3 adds 1 << 2 = 0x0004. The status word opens the
  // second XMODEM block, hence offset 128.
  EXPECT_EQ(ByteView(remote_.received).be16(128), 0x0005);
  EXPECT_EQ(remote_.commands, "HE<D6>");
  EXPECT_EQ(remote_.activated, std::vector<int>{1});
}

}  // namespace
}  // namespace qvr::comms
