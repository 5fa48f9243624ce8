// Child processes on Windows: the test program starts itself as the child. With
// QVR_RECORD_ARGUMENTS set it writes the arguments it received (as the C runtime splits its
// command line) to that file; with QVR_RECORD_INPUT it copies its standard input there.
#include <io.h>
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/command_interpreter.h"
#include "platform/win32/wide_text.h"

namespace qvr::platform {
namespace {

namespace fs = std::filesystem;

constexpr int kChildExitCode = 7;

// Runs before main() in the child: records, then ends the process before any test runs.
const bool child_mode = [] {
  if (const char* record = std::getenv("QVR_RECORD_ARGUMENTS")) {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::ofstream out(record, std::ios::binary);
    for (int i = 1; i < count; ++i) out << narrow(arguments[i]) << '\n';
    out.close();
    std::exit(kChildExitCode);
  }
  if (const char* record = std::getenv("QVR_RECORD_INPUT")) {
    std::ofstream out(record, std::ios::binary);
    char buffer[256];
    DWORD got = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
           got > 0) {
      out.write(buffer, got);
    }
    out.close();
    std::exit(kChildExitCode);
  }
  return false;
}();

fs::path this_program() {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
  return fs::path(self);
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ChildProcessTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ::SetEnvironmentVariableW(L"QVR_RECORD_ARGUMENTS", nullptr);
    ::SetEnvironmentVariableW(L"QVR_RECORD_INPUT", nullptr);
    std::error_code ignored;
    fs::remove(record_, ignored);
  }
  fs::path record_ = fs::temp_directory_path() / "qvr_child_record.txt";
};

TEST_F(ChildProcessTest, EveryArgumentArrivesAsItWasGiven) {
  // Blanks, quotes, backslashes before quotes and at the end, an empty argument, and a DOS
  // command tail that must not be split or interpreted.
  const std::vector<std::string> arguments = {
      "plain",    "two words", "say \"hi\"",           "ends\\",    "dir\\sub dir\\",
      "a\\\\\"b", "",          "/PDLOAD/B; del x & y", "tab\there", "caf\xc3\xa9",
  };
  ::SetEnvironmentVariableW(L"QVR_RECORD_ARGUMENTS", record_.wstring().c_str());
  Result<int> code = run_child(Invocation{this_program(), arguments});
  ASSERT_TRUE(code.ok()) << code.error();
  EXPECT_EQ(*code, kChildExitCode);
  std::string expected;
  for (const std::string& argument : arguments) expected += argument + "\n";
  EXPECT_EQ(file_text(record_), expected);
}

TEST_F(ChildProcessTest, InputPipeCarriesEveryByteAndFinishGivesTheExitCode) {
  ::SetEnvironmentVariableW(L"QVR_RECORD_INPUT", record_.wstring().c_str());
  ChildOptions options;
  options.input = ChildInput::Pipe;
  Result<ChildProcess> child = ChildProcess::start(Invocation{this_program(), {}}, options);
  ASSERT_TRUE(child.ok()) << child.error();
  const std::string bytes = std::string("\x1b*b\r\n\0\x1a", 7) + std::string(3000, '\xff');
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ASSERT_TRUE(child->input_writable());
    std::size_t written = 0;
    const InputWrite result = child->write_input(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + sent, bytes.size() - sent),
        written);
    ASSERT_NE(result, InputWrite::Closed);
    if (result == InputWrite::Full) ::Sleep(1);  // the pipe is full until the child reads
    sent += written;
  }
  child->close_input();
  EXPECT_EQ(child->wait(), kChildExitCode);
  EXPECT_FALSE(child->input_writable());
  EXPECT_EQ(file_text(record_), bytes);
}

TEST_F(ChildProcessTest, MissingProgramIsAnErrorAndProgramsAreFoundWithoutTheirExtension) {
  EXPECT_FALSE(run_child(Invocation{fs::temp_directory_path() / "no_such.exe", {}}).ok());
  InterpreterSettings settings;
  settings.program_directory = this_program().parent_path();
  const CommandInterpreter interpreter(settings);
  const std::string stem = this_program().stem().string();
  const std::optional<fs::path> found = interpreter.find_program(stem);
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(fs::equivalent(*found, this_program()));
}

}  // namespace
}  // namespace qvr::platform
