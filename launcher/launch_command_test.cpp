/*
 * Checks the command text by itself, then the launcher as a whole. The fixture copies the built
 * 433qvr into a scratch directory beside a shell script that plays 433main, and run_433qvr starts
 * it as a child process. What happened is read back from two files: argv.txt, written by the
 * script, and stdout.txt, the redirected output. COMSPEC is cleared before each fixture test,
 * because the child gets this process's environment and its value decides which interpreter is
 * started.
 */
#include "launcher/launch_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testkit/temp_directory.h"

extern char** environ;

namespace qvr::launcher {
namespace {

namespace fs = std::filesystem;

TEST(MainApplicationCommand, SlashPdloadFollowedDirectlyByTheFirstArgument) {
  struct Case {
    std::vector<std::string> arguments;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "433MAIN /PDLOAD"},
      {{"/B"}, "433MAIN /PDLOAD/B"},
      {{"/F:50", "/B"}, "433MAIN /PDLOAD/F:50"},  // only the first argument is passed on
      {{"/B; touch x"}, "433MAIN /PDLOAD/B; touch x"},
  };
  for (const Case& c : cases) EXPECT_EQ(main_application_command(c.arguments), c.expected);
}

// A scratch program directory with the built 433qvr and a stand-in 433main beside it that
// writes its arguments, one a line, into argv.txt.
class LauncherRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(QVR_BINARY_DIR) / "bin" / "433qvr", dir_ / "433qvr");
    // Ends with 3 so that a launcher passing on its child's exit code would be told apart from one
    // that says 0.
    write_recorder(dir_ / "433main", 3);
    if (const char* comspec = std::getenv("COMSPEC")) saved_comspec_ = comspec;
    ::unsetenv("COMSPEC");
  }
  void TearDown() override {
    if (saved_comspec_) {
      ::setenv("COMSPEC", saved_comspec_->c_str(), 1);
    } else {
      ::unsetenv("COMSPEC");
    }
  }

  void write_recorder(const fs::path& path, int exit_code) {
    const std::string record = (dir_ / "argv.txt").string();
    // The script empties the record before it writes, so a second run in the same test leaves only
    // its own arguments there.
    std::ofstream(path) << "#!/bin/sh\n: > \"" << record
                        << "\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" << record
                        << "\"; done\necho main ran\nexit " << exit_code << "\n";
    // Includes the execute permission, without which the script could not be started.
    fs::permissions(path, fs::perms::owner_all);
  }

  std::string read(const fs::path& path) const {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs the copied 433qvr from a different working directory, its output into a file.
  int run_433qvr(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{(dir_ / "433qvr").string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of words, so words must not change until the spawn has
    // returned.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncated at each run, so the file holds the output of the latest run only.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir_ / "stdout.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which no real exit code (0 to 255) can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Must stay declared ahead of dir_, which is initialized from it.
  testkit::TempDirectory temp_{"launch"};
  fs::path dir_ = temp_.path();
  std::optional<std::string> saved_comspec_;
};

TEST_F(LauncherRunTest, StartsTheMainProgramBesideItWithTheWholeArgumentAsData) {
  EXPECT_EQ(run_433qvr({"/B; touch x"}), 0);  // 433main ended with 3; the launcher says 0
  EXPECT_EQ(read(dir_ / "stdout.txt"), std::string(kBanner) + "\nmain ran\n");
  // One line in the record means one argument: the blank and the semicolon arrived as plain text
  // and split nothing.
  EXPECT_EQ(read(dir_ / "argv.txt"), "/PDLOAD/B; touch x\n");
  EXPECT_FALSE(fs::exists(dir_ / "x"));

  EXPECT_EQ(run_433qvr({}), 0);
  EXPECT_EQ(read(dir_ / "argv.txt"), "/PDLOAD\n");
}

TEST_F(LauncherRunTest, ComspecRunsTheUsersInterpreterWithSlashC) {
  write_recorder(dir_ / "mycmd", 0);
  ::setenv("COMSPEC", (dir_ / "mycmd").c_str(), 1);
  EXPECT_EQ(run_433qvr({"/F:50"}), 0);
  // The recorder stands in for the interpreter here, so 433main is not run; the record shows the
  // whole command arriving as one argument after /C.
  EXPECT_EQ(read(dir_ / "argv.txt"), "/C\n433MAIN /PDLOAD/F:50\n");
}

TEST_F(LauncherRunTest, MissingMainProgramIsReportedAndStillExitsZero) {
  fs::remove(dir_ / "433main");
  platform::InterpreterSettings settings;
  settings.program_directory = dir_;
  std::ostringstream out;
  std::ostringstream err;
  // Called within the test process, unlike the other runs, so that both streams can be examined as
  // strings.
  EXPECT_EQ(run_launcher({}, platform::CommandInterpreter(settings), out, err), 0);
  EXPECT_EQ(out.str(), std::string(kBanner) + "\n");
  EXPECT_NE(err.str().find("433MAIN"), std::string::npos);
}

}  // namespace
}  // namespace qvr::launcher
