// Processor use of 433main on a serial line, run as a user runs it: 433qvr starts 433main
// headless with an input script on the real clock, COM1 is a pseudo-terminal.
//
//  1. A paced 9600-baud transfer of the demo scenario's event memory from `qvrsim --serve
//     --pace` (Direct Connection, Transfer Events From Memory). The transfer is the longest
//     stretch in which 433main reads from the line; its CPU (from /proc, all threads) is
//     given as a share of that stretch's wall time, and the payload rate (128 of every 132
//     bytes read) against the line's baud / 10 bytes a second.
//     Targets: under 2 % of one core; over 95 % of baud / 10.
//  2. A peer that answers each identify with 5 of its 11 bytes and then stops: the CPU over
//     the 7 s identify wait. Target: under 2 % of one core.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/pseudo_terminal.h"
#include "tools/qvrsim/serve_process_test_support.h"

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

double since(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

// Starts 433qvr in dir with the script, headless on the real clock.
pid_t start_package(const fs::path& dir, const std::string& script) {
  std::ofstream(dir / "keys.txt") << script;
  const fs::path program = fs::path(QVR_BINARY_DIR) / "bin" / "433qvr";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int out = open("output.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    setenv("QVR_PRESENTER", "headless", 1);
    setenv("QVR_SCRIPT", "keys.txt", 1);
    setenv("QVR_AUDIO", "off", 1);
    unsetenv("QVR_CLOCK");
    unsetenv("COMSPEC");
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The 433main that the launcher started (its child), once it runs.
std::optional<pid_t> main_program_of(pid_t launcher) {
  std::istringstream children(read_file(fs::path("/proc") / std::to_string(launcher) / "task" /
                                        std::to_string(launcher) / "children"));
  pid_t pid = 0;
  while (children >> pid) {
    if (read_file(fs::path("/proc") / std::to_string(pid) / "comm").starts_with("433main"))
      return pid;
  }
  return std::nullopt;
}

struct Sample {
  double at = 0;             // seconds since the start
  double cpu = 0;            // seconds of processor time, all threads
  long long read_bytes = 0;  // bytes read (rchar: the line, and files)
};

std::optional<Sample> sample(pid_t pid, double at) {
  const fs::path proc = fs::path("/proc") / std::to_string(pid);
  Sample s;
  s.at = at;
  std::error_code error;
  for (const auto& task : fs::directory_iterator(proc / "task", error)) {
    std::istringstream stat(read_file(task.path() / "schedstat"));
    long long ns = 0;
    if (stat >> ns) s.cpu += static_cast<double>(ns) / 1e9;
  }
  if (error) return std::nullopt;
  std::istringstream io(read_file(proc / "io"));
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") s.read_bytes = value;
  }
  return s;
}

// Samples 433main every 20 ms until the launcher ends (or `limit` seconds pass).
std::vector<Sample> watch(pid_t launcher, double limit) {
  std::vector<Sample> samples;
  const auto start = Steady::now();
  std::optional<pid_t> main_pid;
  for (;;) {
    int status = 0;
    if (waitpid(launcher, &status, WNOHANG) == launcher) break;
    if (since(start) > limit) {
      kill(launcher, SIGTERM);
      if (main_pid) kill(*main_pid, SIGTERM);
      waitpid(launcher, &status, 0);
      break;
    }
    if (!main_pid) main_pid = main_program_of(launcher);
    if (main_pid) {
      if (const auto s = sample(*main_pid, since(start))) samples.push_back(*s);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return samples;
}

fs::path program_directory(const char* name) {
  const fs::path dir = fs::temp_directory_path() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(QVR_BINARY_DIR) / "433QVR.HLP", dir / "433QVR.HLP");
  return dir;
}

bool paced_transfer() {
  const fs::path dir = program_directory("qvr_serial_transfer_bench");
  qvr::qvrsim::testing::ServeProcess analyzer("demo.json",
                                              {"--pace", "--calls", "1", "--idle-exit", "150"});
  if (analyzer.path().empty()) {
    std::printf("qvrsim did not start\n");
    return false;
  }
  std::ofstream(dir / "PLATFORM.INI") << "COM1=" << analyzer.path() << "\n";
  const pid_t launcher = start_package(dir, R"(Alt-C
type "d"
wait 4
Alt-E
type "m"
wait 50
Space
Alt-H
type "y"
type "Bench feeder"
Enter
Space
Alt-X
type "y"
)");
  const std::vector<Sample> samples = watch(launcher, 150);

  // The transfer: the longest run of samples in which reading never paused for 0.5 s.
  std::optional<std::size_t> run_first;
  std::size_t last_increase = 0, best_first = 0, best_last = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i].read_bytes <= samples[i - 1].read_bytes) continue;
    if (!run_first || samples[i - 1].at - samples[last_increase].at > 0.5) run_first = i - 1;
    last_increase = i;
    if (samples[i].at - samples[*run_first].at > samples[best_last].at - samples[best_first].at) {
      best_first = *run_first;
      best_last = i;
    }
  }
  const Sample& a = samples.empty() ? Sample{} : samples[best_first];
  const Sample& b = samples.empty() ? Sample{} : samples[best_last];
  const double wall = b.at - a.at;
  const double cpu = b.cpu - a.cpu;
  const double share = wall > 0 ? 100.0 * cpu / wall : 100.0;
  const double bytes = static_cast<double>(b.read_bytes - a.read_bytes);
  const double payload_rate = wall > 0 ? bytes * 128.0 / 132.0 / wall : 0;
  const double of_line = 100.0 * payload_rate / 960.0;
  const bool created =
      read_file(dir / "433DAT" / "FILELIST.VLM").find("Bench feeder") != std::string::npos;
  std::printf(
      "paced 9600-baud transfer: %.0f bytes in %.2f s, 433main %.3f s cpu = %.2f %% of one core "
      "(target: < 2 %%)\n",
      bytes, wall, cpu, share);
  std::printf("XMODEM payload %.0f bytes/s = %.1f %% of baud/10 (target: > 95 %%)%s\n",
              payload_rate, of_line, created ? "" : "  [the location was not created]");
  fs::remove_all(dir);
  return created && share < 2.0 && of_line > 95.0;
}

bool half_identify() {
  const fs::path dir = program_directory("qvr_serial_half_identify_bench");
  auto line = qvr::platform::PseudoTerminal::open();
  if (!line) {
    std::printf("%s\n", line.error().c_str());
    return false;
  }
  std::ofstream(dir / "PLATFORM.INI") << "COM1=" << line->device_path() << "\n";
  const pid_t launcher = start_package(dir, R"(Alt-C
type "d"
wait 30
Space
Alt-X
type "y"
)");
  // Each identify (D3h) gets the first 5 of its 11 reply bytes.
  const auto start = Steady::now();
  std::optional<pid_t> main_pid;
  std::optional<Sample> at_answer;
  std::optional<Sample> at_end;
  while (since(start) < 40 && !at_end) {
    if (!main_pid) main_pid = main_program_of(launcher);
    if (line->wait_readable(0.05)) {
      for (const std::uint8_t byte : line->read_available()) {
        if (byte == 0xD3 && !at_answer && main_pid) {
          (void)line->write(std::string_view("\xE3\x00\xB2\x13\x00", 5));
          at_answer = sample(*main_pid, since(start));
        }
      }
    }
    if (at_answer && main_pid && since(start) - at_answer->at >= 6.5) {
      at_end = sample(*main_pid, since(start));
    }
  }
  kill(launcher, SIGTERM);
  if (main_pid) kill(*main_pid, SIGTERM);
  int status = 0;
  waitpid(launcher, &status, 0);
  fs::remove_all(dir);
  if (!at_answer || !at_end) {
    std::printf("5 of 11 identify bytes: the program never asked\n");
    return false;
  }
  const double wall = at_end->at - at_answer->at;
  const double cpu = at_end->cpu - at_answer->cpu;
  const double share = 100.0 * cpu / wall;
  std::printf(
      "5 of 11 identify bytes, then nothing: %.3f s cpu in %.2f s = %.2f %% of one core "
      "(target: < 2 %%)\n",
      cpu, wall, share);
  return share < 2.0;
}

}  // namespace

int main() {
  const bool transfer_ok = paced_transfer();
  const bool identify_ok = half_identify();
  return transfer_ok && identify_ok ? 0 : 1;
}
