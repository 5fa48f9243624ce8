/*
 * Turns the text of an input script into a flat list of commands and plays that list back as
 * program input. Parsing goes line by line: the line is split into words, the first word picks a
 * command or a key name, and one line may append several commands. Playback keeps a position in
 * the list and the unspent part of the current wait. Both wait methods move these two on, so calls
 * to them can be mixed. Events go back to the caller, screen requests go to the action handler,
 * and waits move the virtual clock or, without one, take real time.
 */
#include "platform/script_input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/cp437_text.h"
#include "platform/key_codes.h"

namespace qvr::platform {

namespace {

struct NamedKey {
  std::string_view name;
  int code;
};

// Names must be in lower case here, because key_code_by_name lowers the name it looks for before
// it compares.
constexpr NamedKey kNamedKeys[] = {
    {"enter", keys::kEnter},
    {"esc", keys::kEsc},
    {"tab", keys::kTab},
    {"shift-tab", keys::kShiftTab},
    {"backspace", keys::kBackspace},
    {"space", keys::kSpace},
    {"up", keys::kUp},
    {"down", keys::kDown},
    {"left", keys::kLeft},
    {"right", keys::kRight},
    {"home", keys::kHome},
    {"end", keys::kEnd},
    {"pgup", keys::kPageUp},
    {"pgdn", keys::kPageDown},
    {"ins", keys::kInsert},
    {"del", keys::kDelete},
};

// Changes only the ASCII letters A to Z, whatever the locale, so the bytes of UTF-8 characters
// stay as they are.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// The whole text must be the number: "12x", "+5" and values too large for an int all fail. After
// "12x" out already holds 12, so test the result before using it.
bool parse_int(std::string_view text, int& out) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

bool parse_seconds(std::string_view text, double& out) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  // from_chars also accepts "inf" and "nan", which would make a wait that cannot be counted down,
  // hence the check for a finite value.
  return result.ec == std::errc{} && result.ptr == text.data() + text.size() &&
         std::isfinite(out) && out >= 0;
}

// Splits a line into words; a word in double quotes may hold blanks, \" and \\.
// A '#' outside quotes starts a comment.
Result<std::vector<std::string>> split_words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // Counting '\r' as a blank lets scripts with CRLF line ends parse like those with plain LF.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::string word;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        // A backslash before any other character is kept as it stands, so "a\b" yields three
        // characters.
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          word += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          word += line[i++];
        }
      }
      if (!closed) return make_error("text in quotes has no closing \"");
      // A marker byte tells quoted words from bare ones (a quoted word may be empty).
      words.push_back("\"" + word);
    } else {
      // A quote inside a bare word is an ordinary character, and a bare word cannot begin with
      // one. That keeps the marker byte of quoted words unambiguous.
      std::size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
             line[end] != '#') {
        ++end;
      }
      words.emplace_back(line.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

// Whoever uses the text of a quoted word must drop the marker with substr(1).
bool is_quoted(const std::string& word) { return !word.empty() && word[0] == '"'; }

InputEvent mouse_event(InputKind kind, int x, int y) { return InputEvent{kind, 0, x, y}; }

}  // namespace

std::optional<int> key_code_by_name(std::string_view name) {
  const std::string key = lower(name);
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == key) return named.code;
  }
  // "f3" gives kF1 + 2. "f0", "f11" and "fx" fall through to the end and count as unknown.
  if (key.size() >= 2 && key[0] == 'f') {
    int number = 0;
    if (parse_int(std::string_view(key).substr(1), number) && number >= 1 && number <= 10) {
      return keys::kF1 + number - 1;
    }
  }
  if (key.size() == 6 && key.starts_with("ctrl-") && key[5] >= 'a' && key[5] <= 'z') {
    // Control codes follow the alphabet: "ctrl-c" gives 2 + 1 = 3.
    return key[5] - 'a' + 1;
  }
  if (key.size() == 5 && key.starts_with("alt-") && key[4] >= 'a' && key[4] <= 'z') {
    return keys::alt_letter(key[4]);
  }
  return std::nullopt;
}

Result<std::vector<ScriptCommand>> parse_script(std::string_view text) {
  std::vector<ScriptCommand> commands;
  int line_number = 0;
  std::size_t start = 0;
  // With <= a last line without a newline is still read. Text that ends in a newline gives one
  // more, empty line, which is skipped below.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    auto fail = [&](const std::string& why) {
      return make_error("script line " + std::to_string(line_number) + ": " + why);
    };
    auto words_or = split_words(line);
    if (!words_or) return fail(words_or.error());
    const std::vector<std::string>& words = *words_or;
    if (words.empty()) continue;
    if (is_quoted(words[0])) return fail("a line must start with a command or a key name");
    const std::string command = lower(words[0]);
    const std::size_t arguments = words.size() - 1;
    // Events made from one line all carry that line's number.
    auto push_event = [&](InputEvent event) {
      commands.push_back(ScriptCommand{ScriptOp::Event, event, 0, {}, line_number});
    };
    auto want_numbers = [&](int count, int* values) {
      // The count is checked first, so the loop cannot index past the words. On failure some
      // values may already be written.
      if (arguments != static_cast<std::size_t>(count)) return false;
      for (int k = 0; k < count; ++k) {
        if (is_quoted(words[k + 1]) || !parse_int(words[k + 1], values[k])) return false;
      }
      return true;
    };

    if (command == "type") {
      if (arguments != 1 || !is_quoted(words[1])) return fail("type needs one text in quotes");
      // The cast keeps codes above 127 positive: 0x81 becomes 129, not a negative key. An empty
      // text is accepted and adds no events.
      for (const char c : utf8_to_cp437(std::string_view(words[1]).substr(1))) {
        push_event(InputEvent{InputKind::Key, static_cast<unsigned char>(c), 0, 0});
      }
    } else if (command == "move" || command == "click" || command == "rclick") {
      int xy[2] = {0, 0};
      if (!want_numbers(2, xy)) return fail(command + " needs two numbers: X Y");
      if (xy[0] < 0 || xy[0] > 639 || xy[1] < 0 || xy[1] > 349) {
        return fail("position must lie in 0..639, 0..349");
      }
      // The move comes first, so that the pointer is already in place when a press arrives.
      push_event(mouse_event(InputKind::MouseMove, xy[0], xy[1]));
      if (command == "click") {
        push_event(mouse_event(InputKind::LeftPress, xy[0], xy[1]));
        push_event(mouse_event(InputKind::LeftRelease, xy[0], xy[1]));
      } else if (command == "rclick") {
        push_event(mouse_event(InputKind::RightPress, xy[0], xy[1]));
      }
    } else if (command == "cell-click") {
      int cell[2] = {0, 0};
      if (!want_numbers(2, cell)) return fail("cell-click needs two numbers: ROW COL");
      if (cell[0] < 1 || cell[0] > 25 || cell[1] < 1 || cell[1] > 80) {
        return fail("cell must lie in rows 1..25, columns 1..80");
      }
      // The middle of the 8 x 14 cell.
      const int x = (cell[1] - 1) * 8 + 4;
      // The last cell, row 25 and column 80, gives y = 24 * 14 + 7 = 343 and x = 79 * 8 + 4 = 636,
      // still inside the screen.
      const int y = (cell[0] - 1) * 14 + 7;
      push_event(mouse_event(InputKind::MouseMove, x, y));
      push_event(mouse_event(InputKind::LeftPress, x, y));
      push_event(mouse_event(InputKind::LeftRelease, x, y));
    } else if (command == "wait") {
      double seconds = 0;
      if (arguments != 1 || is_quoted(words[1]) || !parse_seconds(words[1], seconds)) {
        return fail("wait needs a number of seconds (0 or more)");
      }
      commands.push_back(ScriptCommand{ScriptOp::Wait, {}, seconds, {}, line_number});
    } else if (command == "shot" || command == "dump") {
      if (arguments != 1) return fail(command + " needs one file name");
      std::string path = is_quoted(words[1]) ? words[1].substr(1) : words[1];
      // Checked after the marker is gone, because a quoted empty name still counts as one
      // argument.
      if (path.empty()) return fail(command + " needs one file name");
      commands.push_back(ScriptCommand{command == "shot" ? ScriptOp::Shot : ScriptOp::Dump,
                                       {},
                                       0,
                                       std::move(path),
                                       line_number});
    } else if (command == "key") {
      int code = 0;
      if (!want_numbers(1, &code) || code < 1 || code > 255) {
        return fail("key needs a key code 1..255");
      }
      push_event(InputEvent{InputKind::Key, code, 0, 0});
    } else if (const auto code = key_code_by_name(words[0])) {
      // Key names are tried after the commands, so a command word would win over a key of the same
      // name.
      int repeat = 1;
      if (arguments > 1 ||
          (arguments == 1 &&
           (is_quoted(words[1]) || !parse_int(words[1], repeat) || repeat < 1 || repeat > 1000))) {
        return fail("a key name may be followed only by a repeat count 1..1000");
      }
      // The count is expanded here: "Down 3" becomes three commands, and playback knows nothing of
      // repeats.
      for (int k = 0; k < repeat; ++k) push_event(InputEvent{InputKind::Key, *code, 0, 0});
    } else {
      return fail("unknown command or key name \"" + words[0] + "\"");
    }
  }
  return commands;
}

Result<std::vector<ScriptCommand>> load_script(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return make_error("cannot read the input script " + path);
  std::ostringstream text;
  // For an empty file this sets the fail bit of text, but str() still gives an empty string, which
  // parses to no commands.
  text << in.rdbuf();
  auto commands = parse_script(text.str());
  if (!commands) return make_error(path + ": " + commands.error());
  return commands;
}

// The clock is not owned and must outlive this object; null selects real time.
ScriptInput::ScriptInput(std::vector<ScriptCommand> commands, VirtualClock* clock,
                         ActionHandler actions)
    : commands_(std::move(commands)), clock_(clock), actions_(std::move(actions)) {}

std::optional<InputEvent> ScriptInput::wait_event(double timeout_seconds) {
  while (next_ < commands_.size()) {
    const ScriptCommand& command = commands_[next_];
    switch (command.op) {
      case ScriptOp::Event:
        ++next_;
        return command.event;
      case ScriptOp::Shot:
      case ScriptOp::Dump:
        // The position moves on before the handler runs, so finished() already counts this command
        // as done.
        ++next_;
        if (actions_) actions_(command);
        break;
      case ScriptOp::Wait: {
        // A negative value means the wait has not started. It is loaded once and then survives
        // across calls until it is used up.
        if (wait_left_seconds_ < 0) wait_left_seconds_ = command.seconds;
        // The program gets control back after each stretch of waiting, so that it can
        // redraw (the status-line clock) before the next command runs.
        const double passed = std::min(std::max(timeout_seconds, 0.0), wait_left_seconds_);
        pass_time(passed);
        wait_left_seconds_ -= passed;
        // Repeated subtraction leaves rounding dust: a wait of 1 taken in ten steps of 0.1 ends
        // near 1.4e-16, not at 0. Without the tolerance one more call would be spent on it.
        if (wait_left_seconds_ <= 1e-9) {
          wait_left_seconds_ = -1;
          ++next_;
        }
        return std::nullopt;
      }
    }
  }
  // The position stays at the end, so each later call gives Quit again.
  return InputEvent{InputKind::Quit, 0, 0, 0};
}

void ScriptInput::run_actions() {
  while (next_ < commands_.size() &&
         (commands_[next_].op == ScriptOp::Shot || commands_[next_].op == ScriptOp::Dump)) {
    const ScriptCommand& command = commands_[next_++];
    if (actions_) actions_(command);
  }
}

std::optional<InputEvent> ScriptInput::wait_event_on_line(double timeout_seconds,
                                                          const LineWatch& line) {
  // When the program is not looking, an event or a screen request at the front stays there and
  // only time passes. The end of the script is likewise reported only to a look.
  if (line.look_for_input) {
    run_actions();
    if (finished()) return InputEvent{InputKind::Quit, 0, 0, 0};
    if (commands_[next_].op == ScriptOp::Event) return commands_[next_++].event;
  }
  // The time passes: all of it, or up to the end of the script's `wait` at the front.
  const bool in_wait = !finished() && commands_[next_].op == ScriptOp::Wait;
  double span = std::max(timeout_seconds, 0.0);
  if (in_wait) {
    if (wait_left_seconds_ < 0) wait_left_seconds_ = commands_[next_].seconds;
    span = std::min(span, wait_left_seconds_);
  }
  bool readable = false;
  double passed = 0;
  if (clock_ != nullptr) {
    // A sleep for bytes on their way (no descriptor) is short and needs its real time; a
    // wait for the next byte waits for the grace period.
    const double limit = line.descriptor < 0 ? span : std::min(span, kLineGraceSeconds);
    const double real = wait_for_descriptor(line.descriptor, limit, readable);
    // Bytes that came are taken as they came; a quiet line ends the wait at once.
    passed = readable ? std::min(real, span) : span;
    // An endless timeout on a quiet line makes passed infinite, and the clock must not be moved by
    // that.
    if (std::isfinite(passed)) clock_->advance(passed);
  } else {
    passed = wait_for_descriptor(line.descriptor, span, readable);
  }
  if (in_wait) {
    // Only the time that really passed is taken off, so a wait cut short by bytes continues in the
    // next call.
    wait_left_seconds_ -= passed;
    if (wait_left_seconds_ <= 1e-9) {
      wait_left_seconds_ = -1;
      ++next_;
    }
  }
  return std::nullopt;
}

void ScriptInput::pass_time(double seconds) {
  if (seconds <= 0) return;
  if (clock_ != nullptr) {
    clock_->advance(seconds);
  } else {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
}

}  // namespace qvr::platform
