#include "tools/qvrsim/remote_serve.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "platform/serial_port.h"
#include "tools/qvrsim/remote_analyzer.h"
#include "tools/qvrsim/remote_modem.h"
#include "tools/qvrsim/scenario.h"

namespace qvr::qvrsim {

namespace {

constexpr const char* kUsage =
    "usage: qvrsim SCENARIO.json --serve DEVICE|pty [--baud RATE] [--unit 431|432|433]\n"
    "              [--once] [--modem [RESULT]] [--calls N] [--idle-exit SECONDS] [--verbose]\n";

// The analyzer's end of the line: a serial device, or the controlling side of a pty.
class ServeLine {
 public:
  virtual ~ServeLine() = default;
  virtual void wait_readable(double seconds) = 0;
  virtual std::vector<std::uint8_t> read_all() = 0;
  virtual bool write(std::span<const std::uint8_t> bytes) = 0;
};

class DeviceLine final : public ServeLine {
 public:
  explicit DeviceLine(std::unique_ptr<platform::SerialPort> port) : port_(std::move(port)) {}
  void wait_readable(double seconds) override { port_->wait_readable(seconds); }
  std::vector<std::uint8_t> read_all() override { return port_->read_all(); }
  bool write(std::span<const std::uint8_t> bytes) override { return port_->write(bytes).ok(); }

 private:
  std::unique_ptr<platform::SerialPort> port_;
};

#ifndef _WIN32
// A new pseudo-terminal. The other side stays open here too, so the line never hangs up
// between the program's calls; it is raw from the start, so nothing is echoed back.
class PtyLine final : public ServeLine {
 public:
  static std::unique_ptr<PtyLine> open(std::string& other_side) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return nullptr;
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
      ::cfmakeraw(&tio);
      (void)::tcsetattr(slave, TCSANOW, &tio);
    }
    (void)::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    other_side = name;
    return std::unique_ptr<PtyLine>(new PtyLine(master, slave));
  }
  ~PtyLine() override {
    ::close(master_);
    ::close(slave_);
  }
  void wait_readable(double seconds) override {
    pollfd p{master_, POLLIN, 0};
    const int ms = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000));
    if (::poll(&p, 1, ms) > 0 && (p.revents & POLLIN) == 0) {
      // Nothing to read but an event (the other side closed): let the time pass.
      ::usleep(static_cast<useconds_t>(ms) * 1000);
    }
  }
  std::vector<std::uint8_t> read_all() override {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[512];
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }
  bool write(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd p{master_, POLLOUT, 0};
        (void)::poll(&p, 1, 100);
      } else {
        return false;
      }
    }
    return true;
  }

 private:
  PtyLine(int master, int slave) : master_(master), slave_(slave) {}
  int master_;
  int slave_;
};
#else
// Windows has no pseudo-terminals: serve on a COM port (a null-modem pair) instead.
struct PtyLine {
  static std::unique_ptr<ServeLine> open(std::string&) { return nullptr; }
};
#endif

struct ServeOptions {
  std::string scenario_path;
  std::string device;
  int baud = 9600;
  std::string unit = "433";
  bool once = false;
  std::optional<std::string> modem_result;
  int calls = 1;
  double idle_exit_seconds = 0;  // 0: never
  bool verbose = false;
};

std::optional<ServeOptions> parse(const std::vector<std::string>& args, std::ostream& err) {
  ServeOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--serve" && has_value) {
      o.device = args[++i];
    } else if (a == "--baud" && has_value) {
      o.baud = std::atoi(args[++i].c_str());
      if (!platform::is_supported_baud(o.baud)) {
        err << "qvrsim: --baud takes 1200, 2400, 4800 or 9600\n";
        return std::nullopt;
      }
    } else if (a == "--unit" && has_value) {
      o.unit = args[++i];
      if (o.unit != "431" && o.unit != "432" && o.unit != "433") {
        err << "qvrsim: --unit takes 431, 432 or 433\n";
        return std::nullopt;
      }
    } else if (a == "--once") {
      o.once = true;
    } else if (a == "--modem") {
      o.modem_result = "1";
      if (has_value && !args[i + 1].empty() && args[i + 1][0] != '-') o.modem_result = args[++i];
    } else if (a == "--calls" && has_value) {
      o.calls = std::atoi(args[++i].c_str());
      if (o.calls < 0) {
        err << "qvrsim: --calls takes a count\n";
        return std::nullopt;
      }
    } else if (a == "--idle-exit" && has_value) {
      o.idle_exit_seconds = std::atof(args[++i].c_str());
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (!a.empty() && a[0] != '-' && o.scenario_path.empty()) {
      o.scenario_path = a;
    } else {
      err << "qvrsim: unknown serve option " << a << "\n" << kUsage;
      return std::nullopt;
    }
  }
  if (o.scenario_path.empty() || o.device.empty()) {
    err << kUsage;
    return std::nullopt;
  }
  return o;
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
    text += ' ';
  }
  return text;
}

}  // namespace

bool wants_serve(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--serve") != args.end();
}

int run_serve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const std::atomic<bool>* stop) {
  const std::optional<ServeOptions> options = parse(args, err);
  if (!options) return 2;

  std::ifstream in(options->scenario_path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    err << "qvrsim: cannot read " << options->scenario_path << "\n";
    return 1;
  }
  Result<Scenario> scenario = parse_scenario(text.str());
  if (!scenario) {
    err << "qvrsim: " << options->scenario_path << ": " << scenario.error() << "\n";
    return 1;
  }
  Result<RemoteProfile> profile = profile_from_scenario(*scenario);
  if (!profile) {
    err << "qvrsim: " << options->scenario_path << ": " << profile.error() << "\n";
    return 1;
  }
  profile->unit_type = options->unit;
  profile->auto_transfer_once = options->once;

  std::unique_ptr<ServeLine> line;
  if (options->device == "pty") {
    std::string other_side;
    line = PtyLine::open(other_side);
    if (!line) {
      err << "qvrsim: cannot make a pseudo-terminal\n";
      return 1;
    }
    out << other_side << std::endl;
  } else {
    Result<std::unique_ptr<platform::SerialPort>> port =
        platform::open_serial_device(options->device, {.baud = options->baud});
    if (!port) {
      err << "qvrsim: " << port.error() << "\n";
      return 1;
    }
    line = std::make_unique<DeviceLine>(std::move(*port));
  }

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const auto now = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  struct Scheduled {
    double at;
    std::vector<std::uint8_t> bytes;
  };

  int calls = 0;
  double last_input = now();
  for (;;) {
    RemoteAnalyzer analyzer(*profile);
    std::optional<HayesModem> modem;
    if (options->modem_result)
      modem.emplace(analyzer, ModemProfile{.dial_result = *options->modem_result + "\r"});
    std::deque<Scheduled> queue;
    double last_due = 0;
    while (!(analyzer.hung_up() && queue.empty())) {
      if (stop != nullptr && stop->load()) return 0;
      if (options->idle_exit_seconds > 0 && now() - last_input > options->idle_exit_seconds) {
        err << "qvrsim: nothing received for " << options->idle_exit_seconds << " s, ending\n";
        return 1;
      }
      const double wait = queue.empty() ? 0.2 : std::clamp(queue.front().at - now(), 0.0, 0.2);
      line->wait_readable(wait);
      const std::vector<std::uint8_t> bytes = line->read_all();
      if (!bytes.empty()) {
        last_input = now();
        if (options->verbose) err << "<- " << hex(bytes) << "\n";
        const std::vector<TimedReply> replies =
            modem ? modem->receive(bytes) : analyzer.receive(bytes);
        for (const TimedReply& r : replies) {
          last_due = std::max(now() + r.delay_seconds, last_due);
          queue.push_back({last_due, r.bytes});
        }
      }
      while (!queue.empty() && queue.front().at <= now()) {
        if (options->verbose) err << "-> " << hex(queue.front().bytes) << "\n";
        if (!line->write(queue.front().bytes)) {
          err << "qvrsim: the line does not take the answer\n";
          return 1;
        }
        queue.pop_front();
      }
    }
    // The next call meets the analyzer as this one left it (site, clock, mode, memory).
    *profile = analyzer.profile();
    if (options->calls > 0 && ++calls >= options->calls) return 0;
  }
}

}  // namespace qvr::qvrsim
