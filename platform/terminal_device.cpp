// The POSIX side of the terminal: raw mode through termios, the signal and exit handlers
// that give the tty back, and blocking reads through poll().
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/terminal.h"

namespace qvr::platform {

namespace {

// What the signal and exit handlers need to give the tty back. Only one Terminal is open at
// a time, so this is process state; the handlers read it without locks (they only call
// async-signal-safe functions).
struct SavedTty {
  volatile std::sig_atomic_t active = 0;
  volatile std::sig_atomic_t raw = 0;
  int input_fd = -1;
  int output_fd = -1;
  termios settings{};
};
SavedTty g_saved;
bool g_atexit_registered = false;

constexpr int kRestoredSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
struct sigaction g_previous_actions[std::size(kRestoredSignals)];
struct sigaction g_previous_interrupt;
bool g_interrupt_ignored = false;

// Attributes back to normal and the cursor shown: what a program leaving the terminal owes
// the shell after it.
constexpr char kResetSequence[] = "\x1b[0m\x1b[?25h";

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the terminal is gone; nothing more can be shown
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: the tty settings and the reset sequence.
void give_back_tty() {
  if (!g_saved.active) return;
  if (g_saved.raw) ::tcsetattr(g_saved.input_fd, TCSANOW, &g_saved.settings);
  write_all(g_saved.output_fd, kResetSequence, sizeof kResetSequence - 1);
}

extern "C" void restore_on_signal(int signal_number) {
  give_back_tty();
  g_saved.active = 0;
  // Let the signal end the program as it would have without us.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  ::raise(signal_number);
}

extern "C" void restore_at_exit() { give_back_tty(); }

void install_handlers(bool ignore_interrupt) {
  struct sigaction action {};
  action.sa_handler = restore_on_signal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kRestoredSignals); ++i) {
    ::sigaction(kRestoredSignals[i], &action, &g_previous_actions[i]);
  }
  if (ignore_interrupt) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &g_previous_interrupt);
    g_interrupt_ignored = true;
  }
}

void remove_handlers() {
  for (std::size_t i = 0; i < std::size(kRestoredSignals); ++i) {
    ::sigaction(kRestoredSignals[i], &g_previous_actions[i], nullptr);
  }
  if (g_interrupt_ignored) {
    ::sigaction(SIGINT, &g_previous_interrupt, nullptr);
    g_interrupt_ignored = false;
  }
}

}  // namespace

Result<std::unique_ptr<Terminal>> Terminal::open(int input_fd, int output_fd, Options options) {
  if (g_saved.active) return make_error("the terminal is already in use");
  std::unique_ptr<Terminal> terminal(new Terminal(input_fd, output_fd, options));
  termios settings{};
  const bool tty = ::isatty(input_fd) && ::tcgetattr(input_fd, &settings) == 0;
  g_saved.input_fd = input_fd;
  g_saved.output_fd = output_fd;
  g_saved.raw = 0;
  if (tty) {
    g_saved.settings = settings;
    termios raw = settings;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(input_fd, TCSANOW, &raw) != 0) {
      return make_error(std::string("cannot set up the terminal: ") + std::strerror(errno));
    }
    g_saved.raw = 1;
    terminal->raw_ = true;
  }
  g_saved.active = 1;
  install_handlers(options.ignore_interrupt);
  if (!g_atexit_registered) {
    std::atexit(restore_at_exit);
    g_atexit_registered = true;
  }
  return terminal;
}

void Terminal::restore() {
  if (restored_) return;
  flush();
  give_back_tty();
  g_saved.active = 0;
  g_saved.raw = 0;
  remove_handlers();
  restored_ = true;
  raw_ = false;
}

void Terminal::flush() {
  if (output_.empty()) return;
  write_all(output_fd_, output_.data(), output_.size());
  output_.clear();
}

bool Terminal::fill(double timeout_seconds) {
  pollfd fd{input_fd_, POLLIN, 0};
  int timeout_ms = -1;
  if (timeout_seconds >= 0) timeout_ms = static_cast<int>(timeout_seconds * 1000.0 + 0.5);
  int ready = 0;
  do {
    ready = ::poll(&fd, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return false;
  unsigned char buffer[256];
  ssize_t n = 0;
  do {
    n = ::read(input_fd_, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    input_closed_ = true;
    return true;
  }
  for (ssize_t i = 0; i < n; ++i) feed(buffer[i]);
  return true;
}

}  // namespace qvr::platform
