// The program's console: display adapter, clock, input, presenter, speaker and mouse, made
// once at start-up and chosen from the environment, plus the waits built on them.
//
// Environment (the programs' command lines stay as they are; these are the only platform
// options):
//   QVR_PRESENTER=sdl|headless   default sdl when DISPLAY or WAYLAND_DISPLAY is set (or no
//                                QVR_SCRIPT is given), else headless
//   QVR_SCRIPT=FILE              headless input script (docs/script-language.md); without
//                                one a headless run gets Quit at once
//   QVR_CLOCK=real|virtual[:YYYY-MM-DD HH:MM:SS]
//                                virtual time for scripted runs (headless only)
//   QVR_SCALE=integer|linear     how the window scales the screen (default integer)
//   QVR_MOUSE=on|off             off: behave as without a mouse driver
//   QVR_AUDIO=on|off             off: beeps are only counted
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "platform/display_adapter.h"
#include "platform/event_pump.h"
#include "platform/input_event.h"
#include "platform/key_reader.h"
#include "platform/mouse.h"
#include "platform/presenter.h"
#include "platform/speaker.h"
#include "platform/virtual_clock.h"
#include "platform/window_viewport.h"

namespace qvr::platform {

enum class PresenterKind { Sdl, Headless };

struct ConsoleOptions {
  PresenterKind presenter = PresenterKind::Headless;
  std::string script_path;  // empty: no script
  bool virtual_clock = false;
  std::optional<DateTime> clock_start;  // for the virtual clock; empty: its fixed default
  ScaleMode scale = ScaleMode::Integer;
  bool mouse = true;
  bool audio = true;
};

// Reads the options from environment variables through `lookup` (getenv in programs, a map
// in tests). Unknown values are errors that name the variable.
Result<ConsoleOptions> console_options_from(const std::function<const char*(const char*)>& lookup);

class Console {
 public:
  static Result<std::unique_ptr<Console>> create(const ConsoleOptions& options);
  static Result<std::unique_ptr<Console>> create_from_environment();
  // For tests: a headless console on the given input and clock.
  Console(std::unique_ptr<Clock> clock, std::unique_ptr<InputSource> input,
          std::unique_ptr<Presenter> presenter, bool mouse_present = true);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  DisplayAdapter& display() { return display_; }
  Clock& clock() { return *clock_; }
  Mouse& mouse() { return mouse_; }
  Speaker& speaker() { return *speaker_; }
  Presenter& presenter() { return *presenter_; }
  EventPump& events() { return *pump_; }
  KeyReader& keys() { return *reader_; }

  // Shows the screen now if it changed (every wait does this before it blocks).
  void present();

  // The next input event, waiting at most timeout_seconds (kForever: no limit).
  std::optional<InputEvent> wait_event(double timeout_seconds) {
    return pump_->next_event(timeout_seconds);
  }
  // The same wait joined with a serial device: it also ends when the line has input.
  std::optional<InputEvent> wait_event(double timeout_seconds, const LineWatch& line) {
    return pump_->next_event(timeout_seconds, &line);
  }
  int read_key() { return reader_->read_key(); }
  int wait_for_key(double seconds) { return reader_->wait_for_key(seconds); }
  void delay(double seconds) { reader_->delay(seconds); }

  // Hooks the shell sets: the resident driver's poll (true while it has background work),
  // the "Help = F1" click, and the once-a-second tick.
  void set_driver_poll(std::function<bool()> poll) { reader_->set_driver_poll(std::move(poll)); }
  void set_help_click(std::function<void()> hook) { reader_->set_help_click(std::move(hook)); }
  void set_tick(std::function<void()> tick) { pump_->set_tick(std::move(tick)); }

  // True once the window was closed or the script ended.
  bool quit_requested() const { return pump_->quit_requested(); }

 private:
  Console();
  void connect();

  DisplayAdapter display_;
  Mouse mouse_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Speaker> speaker_;
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<InputSource> input_;
  std::unique_ptr<EventPump> pump_;
  std::unique_ptr<KeyReader> reader_;
};

}  // namespace qvr::platform
