#include "platform/printer_port.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "testkit/temp_directory.h"

namespace qvr::platform {
namespace {

namespace fs = std::filesystem;

class PrinterPortTest : public ::testing::Test {
 protected:
  std::string contents(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  CommandInterpreter interpreter() const {
    InterpreterSettings s;
    s.search_path = "/usr/bin:/bin";
    return CommandInterpreter(s);
  }

  testkit::TempDirectory temp_{"lpt"};
  fs::path dir_ = temp_.path();
};

TEST_F(PrinterPortTest, FileSettingAppendsEveryByteAndCreatesNothingUntilUsed) {
  const fs::path out = dir_ / "LPT1.OUT";
  std::ofstream(out) << "old";
  for (const std::string& setting : {"file:" + out.string(), out.string()}) {
    auto port = open_printer_port(setting, interpreter());
    ASSERT_TRUE(port.ok()) << port.error();
    EXPECT_TRUE(printer_ready((*port)->status()));
    for (std::uint8_t byte : std::vector<std::uint8_t>{0x1B, 0x00, 0xFF}) {
      EXPECT_FALSE(printer_send_failed((*port)->send_byte(byte)));
    }
  }
  EXPECT_EQ(contents(out), std::string("old\x1B\0\xFF\x1B\0\xFF", 9));

  auto unused = open_printer_port("file:" + (dir_ / "NEVER.OUT").string(), interpreter());
  ASSERT_TRUE(unused.ok());
  unused->reset();
  EXPECT_FALSE(fs::exists(dir_ / "NEVER.OUT"));
}

TEST_F(PrinterPortTest, DeviceThatCannotBeOpenedIsNotReadyAndTakesNothing) {
  auto port = open_printer_port("device:" + (dir_ / "no" / "lp0").string(), interpreter());
  ASSERT_TRUE(port.ok());
  const std::uint8_t status = (*port)->status();
  EXPECT_FALSE(printer_ready(status));
  EXPECT_NE(status & kPrinterIoError, 0);
  EXPECT_TRUE(printer_send_failed((*port)->send_byte(0x41)));

  auto null_device = open_printer_port("/dev/null", interpreter());
  ASSERT_TRUE(null_device.ok());
  EXPECT_TRUE(printer_ready((*null_device)->status()));
  EXPECT_FALSE(printer_send_failed((*null_device)->send_byte(0x41)));
}

TEST_F(PrinterPortTest, CommandReceivesTheBytesOnItsInput) {
  const fs::path out = dir_ / "spooled";
  auto port =
      open_printer_port("command:dd status=none \"of=" + out.string() + "\"", interpreter());
  ASSERT_TRUE(port.ok()) << port.error();
  const std::string data = "line 1\r\nline 2\r\n";
  for (char c : data) {
    ASSERT_TRUE(printer_ready((*port)->status()));
    ASSERT_FALSE(printer_send_failed((*port)->send_byte(static_cast<std::uint8_t>(c))));
  }
  EXPECT_EQ(dynamic_cast<CommandPrinterPort&>(**port).finish(), 0);
  EXPECT_EQ(contents(out), data);
}

TEST_F(PrinterPortTest, CommandThatEndedReportsAnErrorInsteadOfKillingUs) {
  auto child = start_with_input(Invocation{"/bin/true", {}});
  ASSERT_TRUE(child.ok()) << child.error();
  siginfo_t info{};
  // Wait until the command has ended, leaving it to the port to collect.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>((*child)->pid()), &info, WEXITED | WNOWAIT), 0);
  CommandPrinterPort port(std::move(*child));
  EXPECT_TRUE(printer_send_failed(port.send_byte(0x41)));
  EXPECT_FALSE(printer_ready(port.status()));
}

TEST_F(PrinterPortTest, SettingErrors) {
  EXPECT_FALSE(open_printer_port("command:", interpreter()).ok());
  EXPECT_FALSE(open_printer_port("command:no-such-spooler -x", interpreter()).ok());
  EXPECT_FALSE(open_printer_port("device:", interpreter()).ok());
  EXPECT_TRUE(open_printer_port("", interpreter()).ok());  // the default file, made lazily
}

TEST(RecordingPrinterPort, TurnsBusyAfterItsAllowance) {
  RecordingPrinterPort port;
  port.accept_at_most(2);
  EXPECT_FALSE(printer_send_failed(port.send_byte(1)));
  EXPECT_FALSE(printer_send_failed(port.send_byte(2)));
  EXPECT_FALSE(printer_ready(port.status()));
  EXPECT_TRUE(printer_send_failed(port.send_byte(3)));
  EXPECT_EQ(port.bytes(), (std::vector<std::uint8_t>{1, 2}));
}

}  // namespace
}  // namespace qvr::platform
