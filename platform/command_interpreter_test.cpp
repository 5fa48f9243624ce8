/*
 * Checks how command texts become programs and arguments, both by inspecting the plan and by
 * running small shell scripts written into a scratch directory. The recorder script notes the
 * arguments it received, and the tests read them back after run returns, when the child has ended.
 * The settings point the program directory at the scratch directory and PATH at its bin
 * subdirectory, so a test decides by where it puts a script which step of the search finds it.
 */
#include "platform/command_interpreter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "testkit/temp_directory.h"

namespace qvr::platform {
namespace {

namespace fs = std::filesystem;

// A scratch directory holding a tiny program that writes each of its arguments as a line
// into argv.txt beside it, so a test sees exactly what a child received.
class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "bin"); }

  // The script empties argv.txt before it records, so each run replaces the last one and a run
  // without arguments leaves the file empty. It also prints a line, which gives the discarding
  // form something to discard, and exits with 7, a code that a plain success would not give.
  fs::path make_recorder(const fs::path& path) {
    write_script(path, "#!/bin/sh\n: > \"" + (dir_ / "argv.txt").string() +
                           "\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" +
                           (dir_ / "argv.txt").string() + "\"; done\necho out\nexit 7\n");
    return path;
  }

  static void write_script(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk and the
    // file is no longer open for writing when it is executed. Linux refuses to execute a file that
    // is still open for writing.
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
  }

  // Gives empty text as well when argv.txt does not exist.
  std::string recorded() const {
    std::ifstream in(dir_ / "argv.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  InterpreterSettings settings() const {
    InterpreterSettings s;
    s.program_directory = dir_;
    s.search_path = (dir_ / "bin").string();
    s.working_directory = dir_;
    return s;
  }

  testkit::TempDirectory temp_{"interp"};
  // Initialised from temp_, so it must be declared after it.
  fs::path dir_ = temp_.path();
};

TEST_F(InterpreterTest, OwnInterpreterPassesTheTailAsOneArgumentAndRunsNothingElse) {
  make_recorder(dir_ / "433main");
  const CommandInterpreter interpreter(settings());
  const Result<int> code = interpreter.run("433MAIN /PDLOAD/B; touch x && rm -rf $HOME `id`");
  ASSERT_TRUE(code.ok()) << code.error();
  EXPECT_EQ(*code, 7);
  EXPECT_EQ(recorded(), "/PDLOAD/B; touch x && rm -rf $HOME `id`\n");
  // A stray touch could land in the scratch directory or in the directory the test runs in, so
  // both are checked.
  EXPECT_FALSE(fs::exists(dir_ / "x"));
  EXPECT_FALSE(fs::exists("x"));
}

TEST_F(InterpreterTest, ComspecGetsSlashCAndTheWholeCommandAsOneArgument) {
  make_recorder(dir_ / "bin" / "mycmd");
  InterpreterSettings s = settings();
  // A bare name, so COMSPEC itself goes through the program search; it is found in bin, by way of
  // PATH.
  s.comspec = "mycmd";
  const CommandInterpreter interpreter(s);
  const Result<Invocation> plan = interpreter.plan("433MAIN /PDLOAD/B");
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_EQ(plan->program, dir_ / "bin" / "mycmd");
  EXPECT_EQ(plan->arguments, (std::vector<std::string>{"/C", "433MAIN /PDLOAD/B"}));
  ASSERT_TRUE(interpreter.run("433MAIN /PDLOAD/B").ok());
  EXPECT_EQ(recorded(), "/C\n433MAIN /PDLOAD/B\n");

  // The interpreter above holds its own copy of the settings, so the changed COMSPEC needs a new
  // interpreter.
  s.comspec = "nowhere-to-be-found";
  EXPECT_FALSE(CommandInterpreter(s).plan("433MAIN").ok());
}

TEST_F(InterpreterTest, FindsProgramsByDosNameInProgramDirectoryThenPath) {
  make_recorder(dir_ / "433main");
  // The same name in both directories shows which one is searched first.
  make_recorder(dir_ / "bin" / "433main");
  make_recorder(dir_ / "bin" / "Px");
  make_recorder(dir_ / "bin" / "tool");
  // Written without execute permission, so the name matches but the file does not count as a
  // program.
  std::ofstream(dir_ / "bin" / "notexec") << "data";
  const CommandInterpreter interpreter(settings());
  struct Case {
    std::string name;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"433MAIN", dir_ / "433main"},  // the program directory comes before PATH
      {"433main.exe", dir_ / "433main"},
      {"PX", dir_ / "bin" / "Px"},
      {"TOOL.COM", dir_ / "bin" / "tool"},
      {".\\433MAIN", dir_ / "433main"},  // relative to the working directory
      {"bin/tool", dir_ / "bin" / "tool"},
      {"notexec", std::nullopt},
      {"bin", std::nullopt},  // directories are not programs
      {"missing", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(interpreter.find_program(c.name), c.expected) << c.name;
  }
}

TEST_F(InterpreterTest, PlanSplitsNameAndTail) {
  make_recorder(dir_ / "433main");
  const CommandInterpreter interpreter(settings());
  const Result<Invocation> plain = interpreter.plan("  433MAIN   /PDLOAD");
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->arguments, (std::vector<std::string>{"/PDLOAD"}));
  const Result<Invocation> bare = interpreter.plan("433MAIN");
  ASSERT_TRUE(bare.ok());
  // No tail means an empty list, not a list with one empty string.
  EXPECT_TRUE(bare->arguments.empty());
  EXPECT_FALSE(interpreter.plan("   ").ok());
  const Result<Invocation> missing = interpreter.plan("NOSUCH /X");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("NOSUCH"), std::string::npos);
}

TEST_F(InterpreterTest, DiscardingFormIgnoresMissingPrograms) {
  make_recorder(dir_ / "bin" / "px");
  const CommandInterpreter interpreter(settings());
  // The recorder exits with 7, yet the result is true, because only the start counts.
  EXPECT_TRUE(interpreter.run_discarding_output("PX"));
  EXPECT_EQ(recorded(), "");
  EXPECT_FALSE(interpreter.run_discarding_output("NOSUCH"));
}

TEST_F(InterpreterTest, ExitCodeOfAKilledChild) {
  write_script(dir_ / "bin" / "selfkill", "#!/bin/sh\nkill -9 $$\n");
  const CommandInterpreter interpreter(settings());
  const Result<int> code = interpreter.run("selfkill");
  ASSERT_TRUE(code.ok());
  // SIGKILL is signal 9, so the code is 137. The Result is still ok, since the program was started
  // and waited for.
  EXPECT_EQ(*code, 128 + 9);
}

TEST(SplitWords, BlanksAndQuotes) {
  EXPECT_EQ(split_words("  lpr  -P \"office printer\" -o raw "),
            (std::vector<std::string>{"lpr", "-P", "office printer", "-o", "raw"}));
  // An empty pair of quotes is a word of its own, while the blanks around it only separate.
  EXPECT_EQ(split_words("a \"\" b"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(split_words(" \t ").empty());
}

}  // namespace
}  // namespace qvr::platform
