// A real transfer through termios: the program receives on one side of a pseudo-terminal
// while a thread plays the remote sender on the other, on the real clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "main/comms/link_line.h"
#include "main/comms/xmodem_receiver.h"
#include "main/comms/xmodem_test_fixture.h"
#include "platform/pseudo_terminal.h"
#include "platform/real_clock.h"

namespace qvr::comms {
namespace {

// Input of a window nobody types into: waits pass in real time; a wait without a limit
// (an alert) ends the input so that a failing test cannot hang.
class IdleInput final : public platform::InputSource {
 public:
  std::optional<platform::InputEvent> wait_event(double timeout_seconds) override {
    if (!std::isfinite(timeout_seconds)) return platform::InputEvent{platform::InputKind::Quit};
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(timeout_seconds, 0.5)));
    return std::nullopt;
  }
};

TEST(XmodemPty, ReceivesThroughARealSerialDevice) {
  auto pty = platform::PseudoTerminal::open();
  ASSERT_TRUE(pty.ok()) << pty.error();
  auto port = platform::open_serial_device(pty->device_path(), {.baud = 9600});
  ASSERT_TRUE(port.ok()) << port.error();

  const auto blocks = testing::transfer_blocks(40);
  testing::RemoteSender remote(blocks);
  // Block 7 is damaged on its first sending, so the real path also answers a fault.
  remote.fault = [](int k, int sending) {
    return k == 7 && sending == 1 ? testing::Fault::Corrupt : testing::Fault::None;
  };
  remote.out = [&pty](std::span<const std::uint8_t> bytes) { (void)pty->write(bytes); };
  std::atomic<bool> stop = false;
  std::thread sender([&] {
    while (!stop && !remote.done()) {
      if (pty->wait_readable(0.05)) remote.on_bytes(pty->read_available());
    }
  });

  platform::RealClock clock;
  platform::TextBuffer screen;
  IdleInput input;
  ui::Context ui(screen, input, &clock);
  platform::LineWaiter waiter(**port, clock, toolkit_input_wait(ui));
  CtrlXState ctrl_x;
  XmodemLink link{waiter, ctrl_x, 9600, "433", nullptr};
  const auto start = std::chrono::steady_clock::now();
  const ReceiveResult result = xmodem_receive(link, ui, {});
  stop = true;
  sender.join();

  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.block_count, 40);
  EXPECT_EQ(result.data, testing::joined(blocks));
  EXPECT_EQ(remote.mode(), CheckMode::Crc);
  // The damaged block costs the 3 s flush and the rest of its 10 s try; nothing else waits.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

}  // namespace
}  // namespace qvr::comms
