// Input from a script file for unattended runs: key presses, typed text, mouse moves and
// clicks, program-time waits, and requests to save the screen. The language is described in
// docs/script-language.md. When the script ends the program gets Quit on every later wait.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/input_event.h"
#include "platform/virtual_clock.h"

namespace qvr::platform {

enum class ScriptOp { Event, Wait, Shot, Dump };

struct ScriptCommand {
  ScriptOp op = ScriptOp::Event;
  InputEvent event;    // for Event
  double seconds = 0;  // for Wait
  std::string path;    // for Shot and Dump
  int line = 0;        // line of the script it came from, for messages
};

// The key code of a key name ("Enter", "F3", "PgDn", "Alt-X", "Ctrl-C"; case does not
// matter), or nothing for an unknown name.
std::optional<int> key_code_by_name(std::string_view name);

// Parses a whole script; the error names the line and what is wrong with it.
Result<std::vector<ScriptCommand>> parse_script(std::string_view text);
Result<std::vector<ScriptCommand>> load_script(const std::string& path);

class ScriptInput final : public InputSource {
 public:
  // Called for Shot and Dump commands when the script reaches them.
  using ActionHandler = std::function<void(const ScriptCommand&)>;

  // clock: the virtual clock that waits advance; without one, waits sleep in real time.
  ScriptInput(std::vector<ScriptCommand> commands, VirtualClock* clock, ActionHandler actions);

  std::optional<InputEvent> wait_event(double timeout_seconds) override;
  // A wait on a serial device: the script is served as at a menu. When the program looks
  // for input, shots and dumps run and a key comes; otherwise they wait for the next look.
  // A `wait` passes together with the line wait. The time passes in real time on the line;
  // under the virtual clock, once nothing has arrived for kLineGraceSeconds of real time,
  // virtual time jumps to the end of the wait.
  std::optional<InputEvent> wait_event_on_line(double timeout_seconds,
                                               const LineWatch& line) override;
  bool finished() const { return next_ >= commands_.size(); }

 private:
  void pass_time(double seconds);
  // Runs the shots and dumps at the front of the script.
  void run_actions();

  std::vector<ScriptCommand> commands_;
  VirtualClock* clock_;
  ActionHandler actions_;
  std::size_t next_ = 0;
  double wait_left_seconds_ = -1;  // remaining time of the Wait at next_, -1 before it starts
};

}  // namespace qvr::platform
