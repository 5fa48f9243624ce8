#include "platform/printer_port.h"

#include <gtest/gtest.h>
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

// Sends the bytes of one job as a printer would take them, giving the command a moment when
// the port is busy; false when it stays busy for 10 s (a command that never reads).
bool send_job(PrinterPort& port, std::string_view data) {
  for (char c : data) {
    int tries = 0;
    while (!printer_ready(port.status())) {
      if (++tries > 10'000) return false;
      ::usleep(1000);
    }
    if (printer_send_failed(port.send_byte(static_cast<std::uint8_t>(c)))) return false;
  }
  port.end_job();
  return true;
}

TEST_F(PrinterPortTest, CommandRunsOncePerJobAndEachRunGetsExactlyThatJobsBytes) {
  // Each run stores its input in the next free file job0, job1, ...
  const fs::path spooler = dir_ / "spool";
  std::ofstream(spooler) << "#!/bin/sh\ni=0\nwhile [ -e \"$1/job$i\" ]; do i=$((i+1)); done\n"
                            "cat > \"$1/job$i\"\n";
  fs::permissions(spooler, fs::perms::owner_all);
  auto port = open_printer_port("command:\"" + spooler.string() + "\" \"" + dir_.string() + "\"",
                                interpreter());
  ASSERT_TRUE(port.ok()) << port.error();
  auto& command = dynamic_cast<CommandPrinterPort&>(**port);
  EXPECT_EQ(command.jobs_started(), 0) << "nothing runs before the first byte";

  const std::string first =
      "\x1B"
      "E picture one\f";
  const std::string second(70000, 'x');  // more than a pipe holds at once
  ASSERT_TRUE(send_job(command, first));
  ASSERT_TRUE(send_job(command, second));
  EXPECT_TRUE(command.finish());

  EXPECT_EQ(command.jobs_started(), 2);
  EXPECT_EQ(contents(dir_ / "job0"), first);
  EXPECT_EQ(contents(dir_ / "job1"), second);
  EXPECT_FALSE(fs::exists(dir_ / "job2"));
}

TEST_F(PrinterPortTest, CommandThatFailsOrStopsReadingLosesOnlyThatJob) {
  auto port = open_printer_port("command:false", interpreter());
  ASSERT_TRUE(port.ok()) << port.error();
  auto& command = dynamic_cast<CommandPrinterPort&>(**port);
  // The port takes the job either way (the bytes go nowhere), so the next one can follow.
  EXPECT_TRUE(send_job(command, std::string(100000, 'y')));
  EXPECT_TRUE(send_job(command, "z"));
  EXPECT_FALSE(command.finish());
  EXPECT_EQ(command.jobs_started(), 2);
  EXPECT_EQ(command.job_failures(), 2);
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
