/*
 * Checks the in-memory port, the device port and the LineWaiter that waits on either of them
 * together with the input. The in-memory tests run on a VirtualClock, so waits of many seconds
 * cost no real time and moments can be compared closely. The device tests write into one side of a
 * pseudo-terminal and read from a port opened on the other; they run in real time, so they collect
 * bytes in loops and allow wide time limits.
 */
#include "platform/serial_port.h"

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/pseudo_terminal.h"
#include "platform/queue_input.h"
#include "platform/real_clock.h"
#include "platform/serial_wait.h"

namespace qvr::platform {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// ---- the in-memory port ----

TEST(MemorySerialPort, BytesArriveAtTheirMomentAndComeOutInOrder) {
  VirtualClock clock;
  MemorySerialPort port(clock, &clock);
  port.deliver("AB", 1.0);
  port.deliver("C");  // queued behind the earlier bytes, so it cannot overtake them
  EXPECT_EQ(port.bytes_waiting(), 0u);
  // One millisecond short of the arrival, nothing may show yet; the next step lands on it.
  clock.advance(0.999);
  EXPECT_EQ(port.bytes_waiting(), 0u);
  clock.advance(0.001);
  EXPECT_EQ(port.bytes_waiting(), 3u);
  EXPECT_EQ(port.read(2), bytes_of("AB"));
  EXPECT_EQ(port.read_all(), bytes_of("C"));
  EXPECT_TRUE(port.read(5).empty());
}

TEST(MemorySerialPort, WaitReadableMovesTheVirtualClockToTheArrivalOrTheTimeOut) {
  VirtualClock clock;
  MemorySerialPort port(clock, &clock);
  const double start = clock.seconds();
  // With nothing queued, the wait uses up its full 3 s on the clock.
  EXPECT_FALSE(port.wait_readable(3.0));
  EXPECT_DOUBLE_EQ(clock.seconds() - start, 3.0);
  port.deliver("x", 2.5);
  // The byte is due 2.5 s after the first wait, so the clock stops at 3.0 + 2.5 = 5.5 s and the
  // rest of the 10 s is not spent.
  EXPECT_TRUE(port.wait_readable(10.0));
  EXPECT_DOUBLE_EQ(clock.seconds() - start, 5.5);
}

TEST(MemorySerialPort, PeerAnswersWhatIsWritten) {
  VirtualClock clock;
  MemorySerialPort port(clock, &clock);
  port.set_peer([](MemorySerialPort& p, std::span<const std::uint8_t> bytes) {
    if (bytes.size() == 1 && bytes[0] == 'S') p.deliver("ok", 0.5);
  });
  ASSERT_TRUE(port.write("S").ok());
  EXPECT_EQ(port.sent(), bytes_of("S"));
  // Both answer bytes are queued as soon as write() returns, but they count as waiting only after
  // the half second.
  EXPECT_EQ(port.bytes_pending(), 2u);
  EXPECT_EQ(port.bytes_waiting(), 0u);
  clock.advance(0.5);
  EXPECT_EQ(port.read_all(), bytes_of("ok"));
}

TEST(MemorySerialPort, WritesFailWithoutClearToSendOnAWatchedLineAndWhenClosed) {
  VirtualClock clock;
  // The time limit for clear-to-send is left at its default of 1.0 s, which the elapsed time below
  // relies on.
  MemorySerialPort modem(clock, &clock, {.baud = 2400, .watch_clear_to_send = true});
  modem.set_clear_to_send(false);
  const double start = clock.seconds();
  EXPECT_FALSE(modem.write("AT").ok());
  EXPECT_DOUBLE_EQ(clock.seconds() - start, 1.0);  // it waited the second for the line
  EXPECT_TRUE(modem.sent().empty());

  MemorySerialPort direct(clock, &clock);
  direct.set_clear_to_send(false);
  EXPECT_TRUE(direct.write("X").ok());  // a direct line does not watch the line
  direct.close();
  EXPECT_FALSE(direct.write("X").ok());
  // deliver() still queues bytes on a closed port; it is bytes_waiting() that reports none.
  direct.deliver("late");
  EXPECT_EQ(direct.bytes_waiting(), 0u);
}

// ---- the device port, on a pseudo-terminal pair ----

class PtyPair : public ::testing::Test {
 protected:
  void SetUp() override {
    auto pair = PseudoTerminal::open();
    // A fatal failure in SetUp() keeps the test body from running, so the tests can count on an
    // open pair.
    ASSERT_TRUE(pair.ok()) << pair.error();
    pty_.emplace(std::move(*pair));
    slave_ = pty_->device();
    slave_path_ = pty_->device_path();
  }
  void master_write(std::string_view text) { ASSERT_TRUE(pty_->write(text)); }
  std::string master_read(std::size_t count) {
    std::string got;
    // Ends when enough bytes are there or when 2 s bring no more, so a short answer shows up as a
    // failed comparison instead of a hang.
    while (got.size() < count && pty_->wait_readable(2.0)) {
      const std::vector<std::uint8_t> part = pty_->read_available();
      got.append(part.begin(), part.end());
    }
    return got;
  }
  std::optional<PseudoTerminal> pty_;
  int slave_ = -1;
  std::string slave_path_;
};

TEST_F(PtyPair, OpensRawAtTheBaudRateAndMovesBytesBothWays) {
  auto port = open_serial_device(slave_path_, {.baud = 4800});
  ASSERT_TRUE(port.ok()) << port.error();
  termios tio{};
  // The line settings belong to the terminal, not to one descriptor, so slave_ shows what the port
  // set through its own.
  ASSERT_EQ(::tcgetattr(slave_, &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B4800));
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);  // no CR LF translation on the way out

  // Every byte value passes unchanged, including CR, LF, Ctrl-C and XON/XOFF.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  master_write(all);
  ASSERT_TRUE((*port)->wait_readable(2.0));
  std::vector<std::uint8_t> got;
  // The 256 bytes may come in several parts. Taking all of them in each round makes the next wait
  // block for new ones, and the 100 rounds of at most 0.1 s bound the loop to about 10 s.
  for (int i = 0; i < 100 && got.size() < 256; ++i) {
    (*port)->wait_readable(0.1);
    const auto part = (*port)->read_all();
    got.insert(got.end(), part.begin(), part.end());
  }
  ASSERT_EQ(got.size(), 256u);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(got[static_cast<std::size_t>(b)], b);

  // The LF must come out without a CR added and the control byte must pass as data, so exactly
  // four bytes are expected.
  ASSERT_TRUE((*port)->write("X\r\n\x18").ok());
  EXPECT_EQ(master_read(4), "X\r\n\x18");
  EXPECT_TRUE((*port)->clear_to_send());  // a pty has no modem lines
  (*port)->close();
  EXPECT_FALSE((*port)->is_open());
  EXPECT_FALSE((*port)->write("X").ok());
}

TEST_F(PtyPair, BytesWaitingCountsWhatHasArrived) {
  auto port = open_serial_device(slave_path_, {});
  ASSERT_TRUE(port.ok()) << port.error();
  EXPECT_EQ((*port)->bytes_waiting(), 0u);
  EXPECT_FALSE((*port)->wait_readable(0.05));
  master_write(std::string(132, 'B'));
  // Bytes are only counted here, not taken, so the total can grow to 132 over several looks.
  for (int i = 0; i < 50 && (*port)->bytes_waiting() < 132; ++i) (*port)->wait_readable(0.02);
  EXPECT_EQ((*port)->bytes_waiting(), 132u);
  EXPECT_EQ((*port)->read(100).size(), 100u);
  // A partial read leaves the remainder in place: 132 - 100 = 32.
  EXPECT_EQ((*port)->bytes_waiting(), 32u);
}

TEST_F(PtyPair, WaitReadableWakesWhenAByteComes) {
  auto port = open_serial_device(slave_path_, {});
  ASSERT_TRUE(port.ok()) << port.error();
  std::thread writer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    master_write("z");
  });
  const auto start = std::chrono::steady_clock::now();
  // A check that does not end the test is needed here: leaving before join() would destroy a
  // running thread object, which ends the whole program.
  EXPECT_TRUE((*port)->wait_readable(5.0));
  writer.join();
  // Well under the 5 s timeout, so it was the byte that ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(SerialDevice, RefusesWhatIsNoSerialPort) {
  struct Case {
    std::string path;
    int baud;
  };
  for (const Case& c : std::vector<Case>{{"/nonexistent/ttyS9", 9600},
                                         {"/dev/null", 9600},  // a device, but no terminal
                                         {"", 9600},
                                         {"/dev/null", 19200}}) {
    auto port = open_serial_device(c.path, {.baud = c.baud});
    EXPECT_FALSE(port.ok()) << c.path << " " << c.baud;
  }
}

TEST(SerialDevice, ComPortsMapToDevicesThroughTheSettings) {
  Settings settings = Settings::parse("COM2=/dev/ttyUSB3\n");
  // The text sets only COM2, so this path for COM1 comes from the settings' own default.
  EXPECT_EQ(*serial_device_path(settings, 1), "/dev/ttyS0");
  EXPECT_EQ(*serial_device_path(settings, 2), "/dev/ttyUSB3");
  EXPECT_FALSE(serial_device_path(settings, 3).ok());
  // An explicit empty value does not fall back to that default; it makes the port an error.
  Settings blank = Settings::parse("COM1=\n");
  EXPECT_FALSE(serial_device_path(blank, 1).ok());
}

// ---- waiting for the line and the input together ----

struct VirtualLine {
  // The order of the members matters: they are built from top to bottom, and each later one is
  // given the clock or a member above it.
  VirtualClock clock;
  MemorySerialPort port{clock, &clock};
  QueueInput input{&clock};
  LineWaiter waiter{port, clock, input_wait_of(input)};
  double elapsed(double since) const { return clock.seconds() - since; }
};

TEST(LineWaiter, WaitsForTheWholeCountOrTheTimeOutOnTheVirtualClock) {
  VirtualLine line;
  const double start = line.clock.seconds();
  line.port.deliver(std::vector<std::uint8_t>(100, 1), 2.0);
  line.port.deliver(std::vector<std::uint8_t>(32, 2), 5.0);
  // The wait passes through 2.0 s, where 100 of the 132 bytes are there, and goes on to 5.0 s for
  // the other 32.
  EXPECT_EQ(line.waiter.wait(132, 965.0), LineWaitEnd::Bytes);
  EXPECT_DOUBLE_EQ(line.elapsed(start), 5.0);

  const double later = line.clock.seconds();
  // One byte more than was ever delivered, so the wait runs to its time limit. The 132 bytes stay
  // on the line for the next wait.
  EXPECT_EQ(line.waiter.wait(133, 10.0), LineWaitEnd::TimedOut);
  EXPECT_DOUBLE_EQ(line.elapsed(later), 10.0);
  EXPECT_EQ(line.waiter.wait(132, 10.0), LineWaitEnd::Bytes);  // already there: no wait
  EXPECT_DOUBLE_EQ(line.elapsed(later), 10.0);
}

TEST(LineWaiter, InputEndsAWatchedWaitAndIsKeptByAnUnwatchedOne) {
  VirtualLine line;
  line.input.push_key(24);
  // The key is taken from the input during this wait and kept by the waiter, while the wait itself
  // goes on to its timeout.
  EXPECT_EQ(line.waiter.wait(1, 5.0, WatchInput::No), LineWaitEnd::TimedOut);
  line.input.push_key('a');
  // The kept key 24 ends this wait before the input is asked, so 'a' is still in the queue.
  // take_input() hands out the kept key first, which preserves the order of typing.
  EXPECT_EQ(line.waiter.wait(1, 5.0, WatchInput::Yes), LineWaitEnd::Input);
  EXPECT_EQ(line.waiter.take_input()->key, 24);
  EXPECT_EQ(line.waiter.take_input()->key, 'a');
  EXPECT_FALSE(line.waiter.take_input());
}

TEST(LineWaiter, EndedInputNeverHangsAWait) {
  VirtualLine line;
  const double start = line.clock.seconds();
  // Nothing can arrive and the input has ended: a wait without limit must come back.
  EXPECT_EQ(line.waiter.wait(1, std::numeric_limits<double>::infinity(), WatchInput::No),
            LineWaitEnd::TimedOut);
  // The end of the input was kept like a key, so the caller still gets to see it after the wait.
  EXPECT_EQ(line.waiter.take_input()->kind, InputKind::Quit);
  line.port.deliver("x", 4.0);
  EXPECT_EQ(line.waiter.wait(1, 10.0), LineWaitEnd::Bytes);
  EXPECT_DOUBLE_EQ(line.elapsed(start), 4.0);
  // The byte x was never read, so wait_readable() would return at once and the time would stand
  // still. The waiter therefore lets the port pass the time when bytes are waiting.
  line.waiter.pass_time(2.0);
  EXPECT_DOUBLE_EQ(line.elapsed(start), 6.0);
}

// A device as the line wait sees one: it does not know when bytes arrive and answers every
// look at once (as poll() does while any byte waits). It counts the looks and gives up the
// line after a few thousand, so that a wait that spins fails instead of hanging.
class CountingDevice final : public SerialPort {
 public:
  // knows_arrivals(), descriptor() and baud() keep the base class answers of false, -1 and 9600,
  // which sends LineWaiter down its path for devices although the bytes are held in memory.
  explicit CountingDevice(MemorySerialPort& line) : line_(line) {}
  using SerialPort::write;
  Status write(std::span<const std::uint8_t> bytes) override { return line_.write(bytes); }
  std::size_t bytes_waiting() override {
    count_look();
    return line_.bytes_waiting();
  }
  std::vector<std::uint8_t> read(std::size_t max_bytes) override { return line_.read(max_bytes); }
  bool clear_to_send() override { return true; }
  bool wait_readable(double) override {
    count_look();
    return line_.bytes_waiting() > 0;
  }
  void pass_time(double seconds) override { line_.pass_time(seconds); }
  void close() override { line_.close(); }
  bool is_open() const override { return line_.is_open(); }
  int looks = 0;

 private:
  void count_look() {
    // On a closed port LineWaiter sleeps out the time left instead of looking on, so the test ends
    // and the high count remains to be checked.
    if (++looks > 5000) line_.close();
  }
  MemorySerialPort& line_;
};

TEST(LineWaiter, AWaitForTheRestOfABlockSleepsInsteadOfLookingAgainAndAgain) {
  // 60 of a 132-byte block are there and the rest never comes: the wait runs to its
  // deadline in a handful of waits, on a port that knows its arrivals and on a device.
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "device" : "in-memory port");
    VirtualClock clock;
    MemorySerialPort memory(clock, &clock);
    CountingDevice counting(memory);
    memory.deliver(std::vector<std::uint8_t>(60, 0x55));
    QueueInput input(&clock);
    int input_waits = 0;
    // Counts how often the waiter asks the input, and passes on both arguments so that the wait
    // itself is unchanged.
    InputWait counted = [&](double seconds, const std::optional<LineWatch>& line) {
      ++input_waits;
      return input_wait_of(input)(seconds, line);
    };
    // The two classes are related only through their base, so the conditional needs the cast to
    // find a common type.
    SerialPort& port = device ? static_cast<SerialPort&>(counting) : memory;
    LineWaiter waiter(port, clock, counted);
    const double start = clock.seconds();
    // As a device, the port lacks 72 bytes, which take 72 * 10 / 9600 = 0.075 s of line time. The
    // waiter sleeps no longer than that once, then blocks for the rest of the 7 s.
    EXPECT_EQ(waiter.wait(132, 7.0), LineWaitEnd::TimedOut);
    EXPECT_NEAR(clock.seconds() - start, 7.0, 1e-6);
    EXPECT_LE(input_waits, 4);
    if (device) {
      EXPECT_LE(counting.looks, 5);
    }
    EXPECT_EQ(port.bytes_waiting(), 60u);  // nothing was taken from the line
  }
}

// A real-time input that only sleeps, as a window with nobody typing.
class SleepingInput final : public InputSource {
 public:
  std::optional<InputEvent> wait_event(double timeout_seconds) override {
    // The sleep is cut to 1 s, so even an endless wait returns. Coming back early does no harm, as
    // LineWaiter checks the clock and waits again.
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(timeout_seconds, 1.0)));
    return std::nullopt;
  }
};

TEST_F(PtyPair, LineWaiterTakesDeviceBytesAsTheyComeAndTimesOutInRealTime) {
  auto port = open_serial_device(slave_path_, {});
  ASSERT_TRUE(port.ok()) << port.error();
  RealClock clock;
  SleepingInput input;
  LineWaiter waiter(**port, clock, input_wait_of(input));
  double start = clock.seconds();
  EXPECT_EQ(waiter.wait(1, 0.2), LineWaitEnd::TimedOut);
  // Slightly less than the 0.2 s asked for, to leave room for clock rounding.
  EXPECT_GE(clock.seconds() - start, 0.19);
  std::thread writer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    master_write("12345");
  });
  start = clock.seconds();
  // The five bytes may come one by one or together; the wait ends only when all are there, and the
  // limit below shows that it did not run to its 5 s.
  EXPECT_EQ(waiter.wait(5, 5.0), LineWaitEnd::Bytes);
  writer.join();
  EXPECT_LT(clock.seconds() - start, 2.0);
}

}  // namespace
}  // namespace qvr::platform
