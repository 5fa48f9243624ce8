// What every part of the toolkit works with: the text screen, the input, the clock, the
// theme, and the program's hooks (beep, once-a-second tick, help).
//
// All waiting of the toolkit goes through Context::wait_event: it blocks on the input source
// with a time-out no longer than the time to the next whole second, calls the tick hook on
// each second (the shell redraws its status-line clock there) and never busy-waits. A Quit
// event is remembered: every later wait returns Quit at once, so every open dialog and menu
// ends as cancelled and the program can unwind to its main loop.
#pragma once

#include <functional>
#include <optional>

#include "main/ui/colours.h"
#include "platform/clock.h"
#include "platform/input_event.h"
#include "platform/text_buffer.h"

namespace qvr::ui {

inline constexpr double kWaitForever = -1.0;

class Context {
 public:
  // clock may be null; the toolkit then counts the time it waited itself (ticks come once
  // per second of idle waiting, and double clicks are two presses with nothing between).
  Context(platform::TextBuffer& screen, platform::InputSource& input,
          const platform::Clock* clock = nullptr, ColourSet colours = ColourSet::Colour);

  platform::TextBuffer& screen() { return screen_; }
  platform::InputSource& input() { return input_; }
  const Theme& theme() const { return theme_; }
  void set_colour_set(ColourSet colours) { theme_ = theme_for(colours); }

  // Hooks of the program; each may be left empty.
  std::function<void()> on_beep;
  std::function<void()> on_tick;  // once a second while the toolkit waits
  std::function<void()> on_help;  // F1 (and clickable help areas) in any menu or dialog

  void beep() const {
    if (on_beep) on_beep();
  }

  // The next event, waiting up to timeout_seconds (kWaitForever: no limit; 0: only look).
  // Calls on_tick at each whole second that passes. Returns nothing when the time ran out.
  std::optional<platform::InputEvent> wait_event(double timeout_seconds = kWaitForever);
  // The same wait joined with a serial device (platform::LineWatch): it also ends, with no
  // event, when the line has input.
  std::optional<platform::InputEvent> wait_event(double timeout_seconds,
                                                 const std::optional<platform::LineWatch>& line);

  // True once a Quit event arrived (or request_quit was called).
  bool quit_requested() const { return quit_requested_; }
  void request_quit() { quit_requested_ = true; }

  // Seconds on the clock, or the waited seconds counted without one.
  double now_seconds() const;
  bool has_clock() const { return clock_ != nullptr; }

  // F1: runs on_help unless help is already showing. Returns true when the key was F1.
  bool handle_help_key(int key);
  void show_help();

 private:
  platform::TextBuffer& screen_;
  platform::InputSource& input_;
  const platform::Clock* clock_;
  Theme theme_;
  bool quit_requested_ = false;
  bool in_help_ = false;
  double waited_seconds_ = 0.0;  // used without a clock
  std::optional<double> next_tick_seconds_;

  std::optional<platform::InputEvent> source_wait(double timeout_seconds,
                                                  const std::optional<platform::LineWatch>& line) {
    return line ? input_.wait_event_on_line(timeout_seconds, *line)
                : input_.wait_event(timeout_seconds);
  }
};

}  // namespace qvr::ui
