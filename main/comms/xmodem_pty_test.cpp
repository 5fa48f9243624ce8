// A real transfer through termios: the program receives on one side of a pseudo-terminal
// while a thread plays the remote sender on the other, on the real clock.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "main/comms/link_line.h"
#include "main/comms/xmodem_receiver.h"
#include "main/comms/xmodem_test_fixture.h"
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
  int master = -1;
  int slave = -1;
  char name[128] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);

  auto port = platform::open_serial_device(name, {.baud = 9600});
  ASSERT_TRUE(port.ok()) << port.error();

  const auto blocks = testing::transfer_blocks(40);
  testing::RemoteSender remote(blocks);
  // Block 7 is damaged on its first sending, so the real path also answers a fault.
  remote.fault = [](int k, int sending) {
    return k == 7 && sending == 1 ? testing::Fault::Corrupt : testing::Fault::None;
  };
  remote.out = [master](std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  };
  std::atomic<bool> stop = false;
  std::thread sender([&] {
    while (!stop && !remote.done()) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN) != 0) {
        std::uint8_t buffer[64];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
          remote.on_bytes(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)));
      }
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
  ::close(master);
  ::close(slave);

  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.block_count, 40);
  EXPECT_EQ(result.data, testing::joined(blocks));
  EXPECT_EQ(remote.mode(), CheckMode::Crc);
  // The damaged block costs the 3 s flush and the rest of its 10 s try; nothing else waits.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

}  // namespace
}  // namespace qvr::comms
