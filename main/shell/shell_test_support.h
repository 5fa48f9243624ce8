// Test helpers: 433main's start-up and main loop run in the test process on a headless
// console, a virtual clock and a script of keys, pauses and checks.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "main/shell/startup.h"
#include "platform/headless_presenter.h"
#include "platform/key_codes.h"
#include "platform/program_script.h"
#include "platform/virtual_clock.h"
#include "testkit/temp_directory.h"

namespace qvr::shell::testing {

namespace fs = std::filesystem;

using ProgramScript = platform::testing::ProgramScript;

// A program directory of its own (holding the built help file unless told otherwise), a
// script, and the environment run_main_program gets.
class ProgramRun {
 public:
  explicit ProgramRun(std::string_view name, bool with_help_file = true,
                      platform::DateTime start = {{1994, 12, 6}, 12 * 360000})
      : temp("shell_" + std::string(name)) {
    if (with_help_file)
      fs::copy_file(fs::path(QVR_BINARY_DIR) / "433QVR.HLP", directory / "433QVR.HLP");
    start_ = start;
    environment.program_directory = directory;
    environment.text_screen = &text_screen;
    environment.error_output = &errors;
    environment.free_memory = [this] { return free_memory_bytes; };
    environment.free_space = [this](const fs::path&) { return free_disk_bytes; };
    environment.run_outside_command = [this](std::string_view command) {
      commands.emplace_back(command);
    };
    environment.make_console = [this]() -> Result<std::unique_ptr<platform::Console>> {
      auto clock = std::make_unique<platform::VirtualClock>(start_);
      clock_ = clock.get();
      auto input = std::make_unique<ForwardingInput>(script);
      script.set_clock(clock_);
      auto made = std::make_unique<platform::Console>(
          std::move(clock), std::move(input), std::make_unique<platform::HeadlessPresenter>());
      console = made.get();
      return made;
    };
  }

  // Every check of the script must have run, unless the test expects the program to end
  // before the script does.
  ~ProgramRun() {
    if (script_must_finish) {
      EXPECT_TRUE(script.done()) << directory << ": the program ended before its script";
    }
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  int run(std::string_view command_line) { return run_main_program(command_line, environment); }

  // Screen row r as text (valid inside checks, while the program runs).
  const platform::TextBuffer& text() const { return console->display().text(); }
  std::string row(int r) const { return text().row_text(r); }
  std::string screen() const {
    std::string all;
    for (int r = 1; r <= 25; ++r) all += row(r) + "\n";
    return all;
  }
  platform::TextCell cell(int r, int c) const { return console->display().text().cell(r, c); }
  platform::VirtualClock& clock() { return *clock_; }

  testkit::TempDirectory temp;
  fs::path directory = temp.path();
  ProgramEnvironment environment;
  ProgramScript script;
  platform::Console* console = nullptr;
  std::ostringstream text_screen;
  std::ostringstream errors;
  std::optional<std::uint64_t> free_memory_bytes = 640u * 1024u;
  std::optional<std::uintmax_t> free_disk_bytes = 5'000'000u;
  std::vector<std::string> commands;
  bool script_must_finish = true;

 private:
  // The console owns its input; the script stays with the test.
  class ForwardingInput final : public platform::InputSource {
   public:
    explicit ForwardingInput(ProgramScript& script) : script_(script) {}
    std::optional<platform::InputEvent> wait_event(double timeout_seconds) override {
      return script_.wait_event(timeout_seconds);
    }

   private:
    ProgramScript& script_;
  };

  platform::DateTime start_;
  platform::VirtualClock* clock_ = nullptr;
};

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace qvr::shell::testing
