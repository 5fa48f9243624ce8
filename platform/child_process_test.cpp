/*
 * Runs real system programs as children and checks exit codes, argument passing, output
 * redirection and the input pipe. The fixture gives each test a scratch directory, so what a child
 * writes there can be read back and compared. Most tests start and wait in one call through
 * run_child; ChildProcess::start serves where the test must act in between, as when it feeds the
 * pipe and closes it before waiting.
 */
#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "testkit/temp_directory.h"

namespace qvr::platform {
namespace {

namespace fs = std::filesystem;

class ChildProcessTest : public ::testing::Test {
 protected:
  std::string contents(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static Invocation shell(const std::string& script) { return {"/bin/sh", {"-c", script}}; }

  testkit::TempDirectory temp_{"child"};
  // Must stay below temp_: members are initialised in the order they are declared, and this one
  // reads temp_.
  fs::path dir_ = temp_.path();
};

TEST_F(ChildProcessTest, ExitCodesOfEndedAndKilledChildren) {
  struct Case {
    const char* script;
    int exit_code;
  };
  // A child ended by a signal reports 128 plus the signal number: SIGTERM is 15, which gives 143.
  for (const Case& c : {Case{"exit 0", 0}, Case{"exit 7", 7}, Case{"kill -TERM $$", 128 + 15}}) {
    const Result<int> ran = run_child(shell(c.script));
    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_EQ(*ran, c.exit_code) << c.script;
  }
  const Result<int> missing = run_child({dir_ / "no-such-program", {}});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("no-such-program"), std::string::npos) << missing.error();
}

TEST_F(ChildProcessTest, ArgumentsArriveUnsplitAndOutputCanGoToAFile) {
  ChildOptions options;
  options.output = ChildOutput::File;
  options.output_file = dir_ / "out.txt";
  const Result<int> ran = run_child(shell("echo out; echo err >&2"), options);
  ASSERT_TRUE(ran.ok());
  EXPECT_EQ(contents(options.output_file), "out\nerr\n");

  // sh takes "x" as $0, so "$@" holds just the last two words, and printf repeats its format for
  // each of them.
  const Result<int> words =
      run_child({"/bin/sh", {"-c", "printf '[%s]' \"$@\"", "x", "a b; touch bad", "*"}}, options);
  ASSERT_TRUE(words.ok());
  EXPECT_EQ(contents(options.output_file), "[a b; touch bad][*]");
  EXPECT_FALSE(fs::exists(dir_ / "bad"));
}

TEST_F(ChildProcessTest, InputPipeDeliversEveryByteAndTheChildRunsUntilItsEnd) {
  ChildOptions options;
  options.input = ChildInput::Pipe;
  const fs::path out = dir_ / "received";
  Result<ChildProcess> child =
      ChildProcess::start({"/bin/dd", {"status=none", "of=" + out.string()}}, options);
  ASSERT_TRUE(child.ok()) << child.error();
  EXPECT_FALSE(child->try_wait()) << "dd reads until its input ends";

  std::string data;
  // 7 is odd, so the low byte runs through all 256 values, zero and newline included.
  for (int i = 0; i < 300000; ++i) data.push_back(static_cast<char>(i * 7));
  std::size_t sent = 0;
  while (sent < data.size()) {
    std::size_t written = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data()) + sent;
    const InputWrite result = child->write_input({bytes, data.size() - sent}, written);
    // A result other than Closed keeps the loop going even if nothing was written, so it retries
    // until dd has drained the pipe.
    ASSERT_NE(result, InputWrite::Closed);
    sent += written;
  }
  // dd ends only at end of input; without this close the wait below would never return.
  child->close_input();
  EXPECT_EQ(child->wait(), 0);
  EXPECT_EQ(contents(out), data);
}

TEST_F(ChildProcessTest, WritingToAChildThatEndedSaysClosedInsteadOfKillingUs) {
  ChildOptions options;
  options.input = ChildInput::Pipe;
  Result<ChildProcess> child = ChildProcess::start({"/bin/true", {}}, options);
  ASSERT_TRUE(child.ok());
  EXPECT_EQ(child->wait(), 0);  // the pipe stays open on our side
  // Starts at 1 so that the 0 checked below must come from write_input.
  std::size_t written = 1;
  const std::uint8_t byte[] = {0x41};
  EXPECT_EQ(child->write_input(byte, written), InputWrite::Closed);
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(child->input_writable()) << "a write does not block: it says Closed";
  child->close_input();
  EXPECT_FALSE(child->input_writable());
}

}  // namespace
}  // namespace qvr::platform
