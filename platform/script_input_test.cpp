/*
 * Tests the input script in three stages: key names, parsing and playback. The parser tests
 * compare the command list or the error text with values written out by hand. The playback tests
 * feed parsed scripts to a ScriptInput with a virtual clock and record the handler's calls, so
 * that scripted seconds pass without sleeping. The last test uses a pipe as the line, so its quiet
 * waits do spend the real grace period.
 */
#include "platform/script_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "platform/key_codes.h"

namespace qvr::platform {
namespace {

TEST(KeyCodeByName, NamesGiveTheProgramsCodes) {
  struct Case {
    const char* name;
    int code;
  };
  // Most codes are plain numbers rather than the constants, so a changed constant shows up as a
  // failure. The mixed case shows that case does not matter.
  const Case cases[] = {
      {"Enter", 13},      {"esc", 27},    {"Tab", 9},
      {"Backspace", 8},   {"Space", 32},  {"F1", 187},
      {"F10", 196},       {"Up", 200},    {"Down", 208},
      {"Left", 203},      {"Right", 205}, {"Home", 199},
      {"End", 207},       {"PgUp", 201},  {"PgDn", 209},
      {"Ins", 210},       {"Del", 211},   {"Ctrl-A", 1},
      {"ctrl-x", 24},     {"Ctrl-Z", 26}, {"Alt-L", keys::alt_letter('L')},
      {"Shift-Tab", 143},
  };
  for (const Case& c : cases) {
    const auto code = key_code_by_name(c.name);
    ASSERT_TRUE(code.has_value()) << c.name;
    EXPECT_EQ(*code, c.code) << c.name;
  }
  // F0 and F11 lie just outside the function keys, while "Alt-" and "Alt-LL" have one letter too
  // few and one too many.
  for (const char* bad : {"F0", "F11", "Ctrl-1", "Alt-", "Alt-LL", "Return", ""}) {
    EXPECT_FALSE(key_code_by_name(bad).has_value()) << bad;
  }
}

// Keeps script order and drops waits and screen requests, so events can be checked by index.
std::vector<InputEvent> events_of(const std::vector<ScriptCommand>& commands) {
  std::vector<InputEvent> events;
  for (const ScriptCommand& command : commands) {
    if (command.op == ScriptOp::Event) events.push_back(command.event);
  }
  return events;
}

TEST(ParseScript, CommandsBecomeEventsWaitsAndActions) {
  const auto script = parse_script(
      "# start\n"
      "Alt-L  Enter\n"  // a second key on a line is not allowed: caught below
  );
  // The second word is taken as a repeat count, and "Enter" is not a number.
  EXPECT_FALSE(script.ok());

  // The CRLF after Alt-L, the comment after a count and the '#' inside quotes each take a
  // different path through the word splitter.
  const auto parsed = parse_script(
      "# open the menu\n"
      "Alt-L\r\n"
      "Down 3   # three times\n"
      "type \"a \\\"b\\\" # \\\\\"\n"
      "type \"\xC3\xBC\"\n"
      "move 10 20\n"
      "click 639 349\n"
      "rclick 0 0\n"
      "cell-click 1 70\n"
      "wait 1.5\n"
      "shot out/screen.png\n"
      "dump \"my screen.txt\"\n"
      "key 255\n"
      "\n");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const auto events = events_of(*parsed);
  std::vector<int> key_codes;
  for (const InputEvent& e : events) {
    if (e.kind == InputKind::Key) key_codes.push_back(e.key);
  }
  const std::vector<int> expected_keys = {keys::alt_letter('L'),
                                          208,
                                          208,
                                          208,
                                          'a',
                                          ' ',
                                          '"',
                                          'b',
                                          '"',
                                          ' ',
                                          '#',
                                          ' ',
                                          '\\',
                                          0x81,
                                          255};
  EXPECT_EQ(key_codes, expected_keys);

  std::vector<InputEvent> mouse;
  for (const InputEvent& e : events) {
    if (e.kind != InputKind::Key) mouse.push_back(e);
  }
  // One event from move, three from click, two from rclick (it has no release) and three from
  // cell-click. The cell's events are therefore 6 to 8, with the press at 7.
  ASSERT_EQ(mouse.size(), 9u);
  EXPECT_EQ(mouse[0].kind, InputKind::MouseMove);
  EXPECT_EQ(mouse[2].kind, InputKind::LeftPress);
  EXPECT_EQ(mouse[2].x, 639);
  EXPECT_EQ(mouse[5].kind, InputKind::RightPress);
  // A cell click lands in the middle of the cell, so its row and column are that cell.
  EXPECT_EQ(mouse[7].kind, InputKind::LeftPress);
  // Row 1 and column 70 became y = 7 and x = 69 * 8 + 4 = 556, which must map back to the same
  // cell.
  EXPECT_EQ(mouse[7].text_row(), 1);
  EXPECT_EQ(mouse[7].text_column(), 70);

  int waits = 0;
  std::vector<std::string> paths;
  for (const ScriptCommand& c : *parsed) {
    if (c.op == ScriptOp::Wait) {
      ++waits;
      EXPECT_DOUBLE_EQ(c.seconds, 1.5);
      // Comment lines count too: the wait is the tenth line of the text.
      EXPECT_EQ(c.line, 10);
    }
    if (c.op == ScriptOp::Shot || c.op == ScriptOp::Dump) paths.push_back(c.path);
  }
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(paths, (std::vector<std::string>{"out/screen.png", "my screen.txt"}));
}

TEST(ParseScript, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* message_part;
  };
  // Several inputs sit one step past a limit: x 640, row 26, count 0 and key code 256.
  const Case cases[] = {
      {"Enter\nfoo\n", "line 2: unknown command or key name \"foo\""},
      {"type hello", "line 1: type needs one text in quotes"},
      {"type \"open", "line 1: text in quotes has no closing"},
      {"click 640 0", "position must lie in 0..639"},
      {"click 10", "click needs two numbers"},
      {"cell-click 26 1", "rows 1..25"},
      {"wait -1", "wait needs a number"},
      {"wait soon", "wait needs a number"},
      {"shot", "shot needs one file name"},
      {"Down 0", "repeat count"},
      {"Down x", "repeat count"},
      {"key 256", "key code 1..255"},
      {"\"Enter\"", "must start with a command"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_script(c.text);
    // A fatal check, because the next line reads the error, which only a failed parse has.
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_NE(parsed.error().find(c.message_part), std::string::npos)
        << c.text << " -> " << parsed.error();
  }
}

TEST(ScriptInput, WaitsPassProgramTimeAndTheEndIsQuit) {
  auto parsed = parse_script("Enter\nwait 2\nshot a.png\nEsc\n");
  ASSERT_TRUE(parsed.ok());
  VirtualClock clock;
  std::vector<std::string> actions;
  ScriptInput input(std::move(*parsed), &clock,
                    [&](const ScriptCommand& c) { actions.push_back(c.path); });

  auto event = input.wait_event(10);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->key, keys::kEnter);
  // A shorter wait of the program uses up part of the script's wait.
  EXPECT_FALSE(input.wait_event(0.5));
  EXPECT_DOUBLE_EQ(clock.seconds(), 0.5);
  EXPECT_FALSE(input.wait_event(10));
  // The program asked for 10 seconds but gets only the 1.5 left of the script's 2.
  EXPECT_DOUBLE_EQ(clock.seconds(), 2.0);
  // The call that finishes a wait returns at once, so the shot behind it has not run yet.
  EXPECT_TRUE(actions.empty());
  event = input.wait_event(10);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->key, keys::kEsc);
  // That single call ran the shot first and then went on to the Esc event.
  EXPECT_EQ(actions, std::vector<std::string>{"a.png"});
  // Asking twice shows that Quit repeats. The clock check after the loop shows that it costs no
  // program time.
  for (int i = 0; i < 2; ++i) {
    event = input.wait_event(5);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, InputKind::Quit);
  }
  EXPECT_DOUBLE_EQ(clock.seconds(), 2.0);
}

TEST(ScriptInput, OnALineKeysAndScreenRequestsWaitUntilTheProgramLooks) {
  auto parsed = parse_script("wait 2\ndump a.txt\nEnter\n");
  ASSERT_TRUE(parsed.ok());
  VirtualClock clock;
  std::vector<std::string> actions;
  ScriptInput input(std::move(*parsed), &clock,
                    [&](const ScriptCommand& c) { actions.push_back(c.path); });
  // The read end plays the serial line, and writing to the other end makes it readable.
  int line[2];
  ASSERT_EQ(::pipe(line), 0);
  const LineWatch passing{.descriptor = line[0], .look_for_input = false};
  const LineWatch looking{.descriptor = line[0], .look_for_input = true};

  // A quiet line: after the grace period the wait jumps, here to the end of the script's
  // `wait`, then (the program still not looking) over the whole line wait.
  EXPECT_FALSE(input.wait_event_on_line(5, passing));
  // The jump is the shorter of the two spans, min(5, 2) = 2 seconds.
  EXPECT_DOUBLE_EQ(clock.seconds(), 2.0);
  EXPECT_FALSE(input.wait_event_on_line(5, passing));
  // The dump is now at the front, not a wait, so the full 5 seconds are added to the 2.
  EXPECT_DOUBLE_EQ(clock.seconds(), 7.0);
  EXPECT_TRUE(actions.empty());  // the dump waits for the program to look

  // Bytes on the line end the wait at once, in about the real time they took.
  ASSERT_EQ(::write(line[1], "x", 1), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(input.wait_event_on_line(30, passing));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  // The clock moves by the real time only. A jump over the whole wait would have given 37.
  EXPECT_LT(clock.seconds(), 7.05);

  // The byte is still unread in the pipe, but a look serves the script before the line: the dump
  // runs and Enter comes back in the same call.
  auto event = input.wait_event_on_line(5, looking);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->key, keys::kEnter);
  EXPECT_EQ(actions, std::vector<std::string>{"a.txt"});
  ::close(line[0]);
  ::close(line[1]);
}

}  // namespace
}  // namespace qvr::platform
