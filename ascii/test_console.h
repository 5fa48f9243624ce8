// Test support: an 80 x 25 screen that takes the converter's output (directly or as the
// ANSI bytes of a terminal), a scripted console port, and a program run on a pseudo-terminal.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ascii/console_port.h"
#include "platform/pseudo_terminal.h"

namespace qvr::ascii::test {

class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  ScreenModel() { clear(); }
  void clear() {
    for (auto& row : cells_) row.fill(' ');
    row_ = column_ = 1;
  }
  void move_to(int row, int column) {
    row_ = std::clamp(row, 1, kRows);
    column_ = std::clamp(column, 1, kColumns);
  }
  void clear_row(int row) {
    cells_[static_cast<std::size_t>(std::clamp(row, 1, kRows) - 1)].fill(' ');
    move_to(row, 1);
  }
  // Text as the console port prints it: "\n" goes to column 1 of the next row.
  void put(std::string_view text) {
    for (char c : text) {
      if (c == '\n') {
        line_feed();
        column_ = 1;
      } else {
        put_char(c);
      }
    }
  }
  // Bytes a terminal program wrote (the tty turns "\n" into CR LF).
  void feed_ansi(std::string_view bytes) {
    for (char c : bytes) {
      if (!sequence_.empty()) {
        sequence_ += c;
        if (sequence_.size() == 2 && c != '[') {
          sequence_.clear();
        } else if (sequence_.size() > 2 && c >= 0x40 && c <= 0x7E) {
          apply_sequence();
          sequence_.clear();
        }
        continue;
      }
      if (c == '\x1b') {
        sequence_ = c;
      } else if (c == '\r') {
        column_ = 1;
      } else if (c == '\n') {
        line_feed();
      } else {
        put_char(c);
      }
    }
  }
  // Row 1-25 without its trailing blanks.
  std::string row(int r) const {
    std::string text(cells_[static_cast<std::size_t>(r - 1)].begin(),
                     cells_[static_cast<std::size_t>(r - 1)].end());
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // The row that holds text, or 0.
  int row_of(std::string_view text) const {
    for (int r = 1; r <= kRows; ++r) {
      std::string full(cells_[static_cast<std::size_t>(r - 1)].begin(),
                       cells_[static_cast<std::size_t>(r - 1)].end());
      if (full.find(text) != std::string::npos) return r;
    }
    return 0;
  }
  bool contains(std::string_view text) const { return row_of(text) != 0; }
  std::string dump() const {
    std::string all;
    for (int r = 1; r <= kRows; ++r) all += row(r) + "\n";
    return all;
  }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }

 private:
  void put_char(char c) {
    if (c == '\b') {
      if (column_ > 1) --column_;
      return;
    }
    if (c == '\a') return;
    if (column_ > kColumns) {
      line_feed();
      column_ = 1;
    }
    cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] = c;
    ++column_;
  }
  void line_feed() {
    if (row_ < kRows) {
      ++row_;
      return;
    }
    for (int r = 1; r < kRows; ++r)
      cells_[static_cast<std::size_t>(r - 1)] = cells_[static_cast<std::size_t>(r)];
    cells_[kRows - 1].fill(' ');
  }
  void apply_sequence() {
    const char final = sequence_.back();
    const std::string params = sequence_.substr(2, sequence_.size() - 3);
    if (final == 'H') {
      int r = 1, c = 1;
      if (const auto semi = params.find(';'); semi != std::string::npos) {
        r = std::stoi(params.substr(0, semi));
        c = std::stoi(params.substr(semi + 1));
      }
      move_to(r, c);
    } else if (final == 'J' && params == "2") {
      for (auto& row : cells_) row.fill(' ');
    } else if (final == 'K' && params == "2") {
      cells_[static_cast<std::size_t>(row_ - 1)].fill(' ');
    }
    // Attributes and cursor visibility do not change the text.
  }

  std::array<std::array<char, kColumns>, kRows> cells_{};
  int row_ = 1;
  int column_ = 1;
  std::string sequence_;
};

// Keys from a script; the screen as it stood at every key the program waited for.
class ScriptedConsole final : public ConsolePort {
 public:
  // Characters as keys; "\r" is Enter, "\x1b" Esc, "\b" Backspace.
  void type(std::string_view text) {
    for (char c : text) keys_.push_back(static_cast<unsigned char>(c));
  }
  void key(int code) { keys_.push_back(code); }
  // Keys the program finds waiting when it looks without waiting (Esc checks while it works).
  void type_ahead(int code) { waiting_.push_back(code); }

  int read_key() override {
    screens.push_back(screen.dump());
    if (keys_.empty()) return kInputClosed;
    const int k = keys_.front();
    keys_.pop_front();
    return k;
  }
  std::optional<int> waiting_key() override {
    if (waiting_.empty()) return std::nullopt;
    const int k = waiting_.front();
    waiting_.pop_front();
    return k;
  }
  void clear_screen() override {
    screen.clear();
    transcript += "\f";
  }
  void move_to(int row, int column) override { screen.move_to(row, column); }
  void clear_row(int row) override { screen.clear_row(row); }
  void print(std::string_view text) override {
    screen.put(text);
    transcript += text;
  }
  void beep() override { ++beeps; }

  bool keys_left() const { return !keys_.empty(); }
  // The screen at the last key read whose screen held text.
  const std::string* screen_with(std::string_view text) const {
    for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
      if (it->find(text) != std::string::npos) return &*it;
    }
    return nullptr;
  }

  ScreenModel screen;
  std::vector<std::string> screens;
  std::string transcript;  // everything printed, "\f" for every clearing
  int beeps = 0;

 private:
  std::deque<int> keys_;
  std::deque<int> waiting_;
};

// A program on a pseudo-terminal: the test types and reads the screen it draws.
class PtyProgram {
 public:
  PtyProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
             const std::filesystem::path& directory,
             const std::map<std::string, std::string>& environment) {
    Result<platform::PseudoTerminal> pair = platform::PseudoTerminal::open({.raw = false});
    if (!pair) {
      ADD_FAILURE() << pair.error();
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      // The device side becomes the child's controlling terminal and standard streams.
      const int device = pair->device();
      ::setsid();
      (void)::ioctl(device, TIOCSCTTY, 0);
      for (int fd = 0; fd <= 2; ++fd) ::dup2(device, fd);
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv;
      std::string path = program.string();
      argv.push_back(path.data());
      std::vector<std::string> copies = arguments;
      for (auto& a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(path.c_str(), argv.data());
      ::_exit(127);
    }
    EXPECT_GT(pid_, 0);
    pair->close_device();  // the end of the program is then the end of the output
    pty_.emplace(std::move(*pair));
  }
  ~PtyProgram() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }

  // Waits (up to 10 s) until the screen shows text; false when it never does.
  bool wait_for(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!screen.contains(text)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) {
        ADD_FAILURE() << "the screen never showed \"" << text << "\":\n" << screen.dump();
        return false;
      }
    }
    return true;
  }
  void type(std::string_view bytes) { ASSERT_TRUE(pty_ && pty_->write(bytes)); }
  // Reads until the program ends (up to 10 s); its exit code, or -1.
  int exit_code() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && read_some(100)) {
    }
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      read_some(50);
    }
    ADD_FAILURE() << "the program did not end:\n" << screen.dump();
    return -1;
  }

  ScreenModel screen;

 private:
  // Reads what the program wrote within timeout_ms; false at its end or on a time-out.
  bool read_some(int timeout_ms) {
    if (!pty_) return false;
    pollfd fd{pty_->controller(), POLLIN, 0};
    if (::poll(&fd, 1, timeout_ms) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(pty_->controller(), buffer, sizeof buffer);
    if (n <= 0) return false;
    screen.feed_ansi(std::string_view(buffer, static_cast<std::size_t>(n)));
    return true;
  }

  std::optional<platform::PseudoTerminal> pty_;
  pid_t pid_ = -1;
  bool exited_ = false;
};

}  // namespace qvr::ascii::test
