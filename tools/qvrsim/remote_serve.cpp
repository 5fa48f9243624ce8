/*
 * Serves a scenario's analyzer over a serial device or pseudo-terminal in real time. The arguments
 * and the scenario become a profile, the line is opened, and each turn of the outer loop is one
 * call with a fresh analyzer and, if asked for, a modem before it. Within a call, input turns into
 * replies with due times in a queue; due replies are written at once, or with pacing pass through
 * a second queue that gives each byte its own time. One loop does all this, so its waits are kept
 * short.
 */
#include "tools/qvrsim/remote_serve.h"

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

#include "platform/pseudo_terminal.h"
#include "platform/serial_port.h"
#include "tools/qvrsim/remote_analyzer.h"
#include "tools/qvrsim/remote_modem.h"
#include "tools/qvrsim/scenario.h"

namespace qvr::qvrsim {

namespace {

constexpr const char* kUsage =
    "usage: qvrsim SCENARIO.json --serve DEVICE|pty [--baud RATE] [--unit 431|432|433]\n"
    "              [--once] [--modem [RESULT]] [--calls N] [--idle-exit SECONDS] [--pace]\n"
    "              [--verbose]\n";

// The analyzer's end of the line: a serial device, or the controlling side of a pty.
class ServeLine {
 public:
  virtual ~ServeLine() = default;
  // Waits at most about the given time; run_serve calls read_all afterwards whether or not
  // anything came, so an empty read is normal.
  virtual void wait_readable(double seconds) = 0;
  virtual std::vector<std::uint8_t> read_all() = 0;
  virtual bool write(std::span<const std::uint8_t> bytes) = 0;
  // The line's rate, for pacing: the rate the program set on a pty, the device's own.
  virtual int baud() const = 0;
};

class DeviceLine final : public ServeLine {
 public:
  explicit DeviceLine(std::unique_ptr<platform::SerialPort> port) : port_(std::move(port)) {}
  int baud() const override { return port_->baud(); }
  void wait_readable(double seconds) override { port_->wait_readable(seconds); }
  std::vector<std::uint8_t> read_all() override { return port_->read_all(); }
  bool write(std::span<const std::uint8_t> bytes) override { return port_->write(bytes).ok(); }

 private:
  std::unique_ptr<platform::SerialPort> port_;
};

// A new pseudo-terminal (platform/pseudo_terminal.h); the program opens its device side.
class PtyLine final : public ServeLine {
 public:
  explicit PtyLine(platform::PseudoTerminal pty) : pty_(std::move(pty)) {}
  void wait_readable(double seconds) override { (void)pty_.wait_readable(seconds); }
  std::vector<std::uint8_t> read_all() override { return pty_.read_available(); }
  bool write(std::span<const std::uint8_t> bytes) override { return pty_.write(bytes); }
  int baud() const override { return pty_.device_baud(); }

 private:
  platform::PseudoTerminal pty_;
};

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
  bool pace = false;  // deliver at the line rate, baud / 10 bytes a second
};

// Returns nothing after writing the reason to err, and run_serve turns that into exit code 2. An
// option that needs a value but stands last fails its has_value test and ends in the
// unknown-option branch.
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
      // The result is optional, so the next word is taken as the result unless it is empty or
      // starts with a dash. A scenario path right after a bare --modem would be read as the
      // result.
      if (has_value && !args[i + 1].empty() && args[i + 1][0] != '-') o.modem_result = args[++i];
    } else if (a == "--calls" && has_value) {
      o.calls = std::atoi(args[++i].c_str());
      if (o.calls < 0) {
        err << "qvrsim: --calls takes a count\n";
        return std::nullopt;
      }
    } else if (a == "--idle-exit" && has_value) {
      o.idle_exit_seconds = std::atof(args[++i].c_str());
    } else if (a == "--pace") {
      o.pace = true;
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
  // The state tested is that of opening the file; copying through rdbuf does not set it, so an
  // empty file goes on to parse_scenario.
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
  // The command line has the last word on these two fields, because they are set after the
  // scenario has filled the profile.
  profile->unit_type = options->unit;
  profile->auto_transfer_once = options->once;

  std::unique_ptr<ServeLine> line;
  if (options->device == "pty") {
    Result<platform::PseudoTerminal> pty = platform::PseudoTerminal::open();
    if (!pty) {
      err << "qvrsim: " << pty.error() << "\n";
      return 1;
    }
    // endl flushes, so a program that reads this output through a pipe has the path before serving
    // starts.
    out << pty->device_path() << std::endl;
    line = std::make_unique<PtyLine>(std::move(*pty));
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
    // Paced bytes, each with the moment it has gone over the line.
    struct OnLine {
      double at;
      std::uint8_t byte;
    };
    std::deque<OnLine> paced;
    // line_free is when the last paced byte ends; last_due is the latest due time given to a reply
    // so far.
    double line_free = 0;
    double last_due = 0;
    // After a hang-up the call still lasts until both queues are empty, so the final answers go
    // out.
    while (!(analyzer.hung_up() && queue.empty() && paced.empty())) {
      if (stop != nullptr && stop->load()) return 0;
      if (options->idle_exit_seconds > 0 && now() - last_input > options->idle_exit_seconds) {
        err << "qvrsim: nothing received for " << options->idle_exit_seconds << " s, ending\n";
        return 1;
      }
      // At most 0.2 s, so a quiet line still gets the stop flag and idle limit checked about five
      // times a second.
      double wait = queue.empty() ? 0.2 : std::clamp(queue.front().at - now(), 0.0, 0.2);
      if (!paced.empty()) {
        // Written in pieces of about 10 ms of line time.
        const double rate = std::max(line->baud(), 300) / 10.0;
        const std::size_t piece = std::max<std::size_t>(1, static_cast<std::size_t>(rate / 100));
        const double piece_at = paced[std::min(piece, paced.size()) - 1].at;
        wait = std::min(wait, std::max(0.0, piece_at - now()));
      }
      line->wait_readable(wait);
      const std::vector<std::uint8_t> bytes = line->read_all();
      if (!bytes.empty()) {
        last_input = now();
        if (options->verbose) err << "<- " << hex(bytes) << "\n";
        const std::vector<TimedReply> replies =
            modem ? modem->receive(bytes) : analyzer.receive(bytes);
        for (const TimedReply& r : replies) {
          // Delays count from the input, and no reply may be due before the one ahead of it. With
          // delays of 8 s and then 0 s, both are due at 8 s, which keeps the order and lets the
          // loop below look at the front only.
          last_due = std::max(now() + r.delay_seconds, last_due);
          queue.push_back({last_due, r.bytes});
        }
      }
      while (!queue.empty() && queue.front().at <= now()) {
        if (options->verbose) err << "-> " << hex(queue.front().bytes) << "\n";
        if (options->pace) {
          const double byte_seconds = 10.0 / std::max(line->baud(), 300);
          // A reply starts when it is due or when the line is done with the bytes before it,
          // whichever is later. At 9600 baud a byte takes about 1.04 ms, so 133 bytes take about
          // 139 ms.
          double at = std::max(line_free, queue.front().at);
          for (const std::uint8_t b : queue.front().bytes) {
            at += byte_seconds;
            paced.push_back({at, b});
          }
          line_free = at;
        } else if (!line->write(queue.front().bytes)) {
          err << "qvrsim: the line does not take the answer\n";
          return 1;
        }
        queue.pop_front();
      }
      // Everything due by now goes out in one write, so a late wake-up catches up instead of
      // falling further behind.
      if (!paced.empty() && paced.front().at <= now()) {
        std::vector<std::uint8_t> due;
        while (!paced.empty() && paced.front().at <= now()) {
          due.push_back(paced.front().byte);
          paced.pop_front();
        }
        if (!line->write(due)) {
          err << "qvrsim: the line does not take the answer\n";
          return 1;
        }
      }
    }
    // The next call meets the analyzer as this one left it (site, clock, mode, memory).
    *profile = analyzer.profile();
    // With --calls 0 the first test fails, and only stop, the idle limit or a failed write ends
    // the serving.
    if (options->calls > 0 && ++calls >= options->calls) return 0;
  }
}

}  // namespace qvr::qvrsim
