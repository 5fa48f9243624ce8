// One link over a real terminal device: qvrsim plays the analyzer on a pseudo-terminal, the
// package opens the other side through termios at 9600 baud and runs the direct link, the
// status fetch and the release on the real clock (a few seconds).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "main/comms/link_setup.h"
#include "main/comms/remote_protocol.h"
#include "platform/display_adapter.h"
#include "platform/real_clock.h"
#include "platform/serial_port.h"

extern char** environ;

namespace qvr::comms {
namespace {

namespace fs = std::filesystem;

// No keys are ever typed: a wait lets its time pass.
class IdleInput final : public platform::InputSource {
 public:
  std::optional<platform::InputEvent> wait_event(double timeout_seconds) override {
    const double seconds = std::min(std::max(0.0, timeout_seconds), 0.05);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return std::nullopt;
  }
};

// qvrsim serving one call on a new pseudo-terminal; the path of its other side.
class Simulator {
 public:
  Simulator() {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    const std::string program = (fs::path(QVR_BINARY_DIR) / "bin" / "qvrsim").string();
    const std::string scenario =
        (fs::path(QVR_SOURCE_DIR) / "tools/qvrsim/scenarios/demo.json").string();
    std::vector<std::string> args{program, scenario,  "--serve", "pty",         "--unit",
                                  "432",   "--calls", "1",       "--idle-exit", "20"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    FILE* out = ::fdopen(pipe_fds[0], "r");
    char line[256] = {};
    if (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) {
      path_ = line;
      while (!path_.empty() && (path_.back() == '\n' || path_.back() == '\r')) path_.pop_back();
    }
    if (out != nullptr) std::fclose(out);
  }
  ~Simulator() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Waits up to `seconds` for qvrsim to end by itself; its exit status, or -1.
  int wait_exit(double seconds) {
    for (double waited = 0; waited < seconds; waited += 0.05) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  const std::string& path() const { return path_; }

 private:
  pid_t pid_ = -1;
  std::string path_;
};

TEST(LinkOverPseudoTerminal, DirectLinkStatusAndReleaseAgainstQvrsim) {
  Simulator simulator;
  ASSERT_FALSE(simulator.path().empty());

  platform::RealClock clock;
  platform::DisplayAdapter adapter;
  IdleInput input;
  ui::Context ui(adapter.text(), input, &clock);
  int beeps = 0;
  ui.on_beep = [&] { ++beeps; };
  LinkServices services{
      .ui = ui,
      .clock = clock,
      .program_directory = fs::temp_directory_path(),
      .open_port =
          [&](int, const platform::SerialSettings& settings) {
            return platform::open_serial_device(simulator.path(), settings);
          },
  };
  LinkState link;
  shell::ConfigRecord config = shell::default_config();
  ASSERT_TRUE(establish_link(services, config, LinkKind::Direct, link));
  EXPECT_EQ(link.unit_type, "432");
  EXPECT_EQ(link.identification.version_text(), "E2.13");

  const std::optional<RemoteStatus> status = fetch_status(*link.line);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status.site_id.substr(0, 31), "NORTHFIELD PLANT  MAIN FEEDER 3");
  EXPECT_GT(status->status.events, 0);
  EXPECT_EQ(beeps, 0);

  release_link(link);
  EXPECT_EQ(simulator.wait_exit(5.0), 0);  // the hang-up ended its call
}

}  // namespace
}  // namespace qvr::comms
