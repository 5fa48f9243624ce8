// End-to-end over a real serial device: the built 433qvr and 433main, headless with an input
// script, against the built qvrsim playing the analyzer on a pseudo-terminal at the line rate
// (--pace); and the same link with nobody answering, under the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "main/app/program_run_test_support.h"
#include "platform/pseudo_terminal.h"
#include "testkit/temp_directory.h"
#include "tools/qvrsim/serve_process_test_support.h"

namespace {

namespace fs = std::filesystem;

using qvr::app::test::Finished;
using qvr::app::test::kBin;
using qvr::app::test::read_text;
using qvr::app::test::run_program;

class SerialSessionRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(QVR_BINARY_DIR) / "433QVR.HLP", directory_ / "433QVR.HLP");
  }

  void use_com1(const std::string& device) {
    std::ofstream(directory_ / "PLATFORM.INI") << "COM1=" << device << "\n";
  }
  // Runs the launcher with the script; the real seconds it took.
  double run(const std::string& script, const std::string& clock, Finished& done) {
    const auto start = std::chrono::steady_clock::now();
    done = run_program(directory_, kBin / "433qvr", {}, script, {{"QVR_CLOCK", clock}});
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::string dump(const char* name) const { return read_text(directory_ / name); }

  qvr::testkit::TempDirectory temp_{"e2e_serial"};
  fs::path directory_ = temp_.path();
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(SerialSessionRun, TransferFromMemoryBecomesANamedLocation) {
  qvr::qvrsim::testing::ServeProcess analyzer("rms.json",
                                              {"--pace", "--calls", "1", "--idle-exit", "60"});
  ASSERT_FALSE(analyzer.path().empty());
  use_com1(analyzer.path());
  // Keys come when the program reads them: the waits let the link and the transfer (18
  // blocks, about 2.5 s at 9600 baud) run before the next key is read, with room for a slow
  // (sanitizer) build on a loaded machine.
  Finished done;
  const double seconds = run(R"(Alt-C
type "d"
wait 8
dump status.txt
Alt-E
type "m"
wait 8
dump completed.txt
Space
dump after.txt
Alt-H
type "y"
type "Scripted feeder"
Enter
dump created.txt
Space
Alt-X
type "y"
)",
                             "", done);
  EXPECT_EQ(done.exit_code, 0) << done.output;
  EXPECT_TRUE(has(dump("status.txt"), "REMOTE 433's STATUS")) << dump("status.txt");
  EXPECT_TRUE(has(dump("status.txt"), "Memory: 4 Events")) << dump("status.txt");
  EXPECT_TRUE(has(dump("completed.txt"), "Received Block 18 of 18")) << dump("completed.txt");
  EXPECT_TRUE(has(dump("completed.txt"), "Data Transfer Completed.")) << dump("completed.txt");
  // The key ended the completion prompt: its window is gone and its 60 s never ran.
  EXPECT_FALSE(has(dump("after.txt"), "Data Transfer Completed.")) << dump("after.txt");
  EXPECT_LT(seconds, 40.0);
  EXPECT_TRUE(has(dump("created.txt"), "Location created")) << dump("created.txt");
  EXPECT_TRUE(has(read_text(directory_ / "433DAT" / "FILELIST.VLM"), "Scripted feeder"));
  EXPECT_TRUE(fs::exists(directory_ / "433DAT" / "INDX0001.DTA"));
  EXPECT_EQ(analyzer.wait_exit(5.0), 0);  // the hang-up ended its call
}

TEST_F(SerialSessionRun, NobodyAnsweringEndsInCommFailureWithinSecondsOnTheVirtualClock) {
  // A line nobody reads or answers: the 3 identify waits of 7 s each pass in virtual time.
  auto line = qvr::platform::PseudoTerminal::open();
  ASSERT_TRUE(line.ok()) << line.error();
  use_com1(line->device_path());
  Finished done;
  const double seconds = run(R"(Alt-C
type "d"
wait 60
dump failure.txt
Space
Alt-X
type "y"
)",
                             "virtual:1994-12-06 12:00:00", done);
  EXPECT_EQ(done.exit_code, 0) << done.output;
  EXPECT_TRUE(has(dump("failure.txt"), "Comm Failure! Check 'Communicate Parameters'."))
      << dump("failure.txt");
  EXPECT_LT(seconds, 10.0);
}

}  // namespace
