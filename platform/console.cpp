/*
 * Reads the platform options through a lookup function, checks that they fit together and builds
 * the console they describe. The clock is made first because script input is given the virtual
 * one; input, presenter and speaker follow, and connect comes last to join them through the event
 * pump and the key reader. From then on the pump's hook settles the speaker and shows the screen
 * before a wait, so programs need not present by hand. A bad option, window or script comes back
 * as an error instead of a console.
 */
#include "platform/console.h"

#include <cstdio>
#include <cstdlib>

#include "platform/headless_presenter.h"
#include "platform/real_clock.h"
#include "platform/script_input.h"
#include "platform/sdl_input.h"
#include "platform/sdl_presenter.h"

namespace qvr::platform {

namespace {

Result<bool> on_off(const char* name, const char* value, bool fallback) {
  // Unset and empty both mean the fallback. Other values are compared exactly, so "ON" in capitals
  // is an error.
  if (value == nullptr || *value == '\0') return fallback;
  const std::string text = value;
  if (text == "on" || text == "1" || text == "yes") return true;
  if (text == "off" || text == "0" || text == "no") return false;
  return make_error(std::string(name) + " must be on or off, not \"" + text + "\"");
}

}  // namespace

Result<ConsoleOptions> console_options_from(const std::function<const char*(const char*)>& lookup) {
  // Turns an unset variable into empty text, since a std::string must not be built from a null
  // pointer.
  auto get = [&](const char* name) -> std::string {
    const char* value = lookup(name);
    return value == nullptr ? std::string() : std::string(value);
  };
  ConsoleOptions options;
  options.script_path = get("QVR_SCRIPT");

  const std::string presenter = get("QVR_PRESENTER");
  if (presenter == "sdl") {
    options.presenter = PresenterKind::Sdl;
  } else if (presenter == "headless") {
    options.presenter = PresenterKind::Headless;
  } else if (presenter.empty()) {
    // Without an explicit choice a script wins over a display: with both DISPLAY and QVR_SCRIPT
    // set the run is headless.
    const bool display = !get("DISPLAY").empty() || !get("WAYLAND_DISPLAY").empty();
    options.presenter =
        display && options.script_path.empty() ? PresenterKind::Sdl : PresenterKind::Headless;
  } else {
    return make_error("QVR_PRESENTER must be sdl or headless, not \"" + presenter + "\"");
  }
  // Only an explicit sdl can get here with a script, as the automatic choice has already gone
  // headless.
  if (options.presenter == PresenterKind::Sdl && !options.script_path.empty()) {
    return make_error("QVR_SCRIPT needs QVR_PRESENTER=headless");
  }

  const std::string clock = get("QVR_CLOCK");
  if (clock == "virtual") {
    options.virtual_clock = true;
  } else if (clock.starts_with("virtual:")) {
    options.virtual_clock = true;
    // "virtual:" is 8 characters long, so "virtual:1994-12-06 23:59:58" leaves "1994-12-06
    // 23:59:58" to parse.
    auto start = parse_date_time(std::string_view(clock).substr(8));
    if (!start) return make_error("QVR_CLOCK: " + start.error());
    options.clock_start = *start;
  } else if (!clock.empty() && clock != "real") {
    return make_error("QVR_CLOCK must be real, virtual or virtual:YYYY-MM-DD HH:MM:SS, not \"" +
                      clock + "\"");
  }
  // The automatic choice can end here too: with DISPLAY set and no script it picks Sdl, so a
  // virtual clock then needs QVR_PRESENTER=headless spelled out.
  if (options.virtual_clock && options.presenter == PresenterKind::Sdl) {
    return make_error("QVR_CLOCK=virtual needs QVR_PRESENTER=headless");
  }

  const std::string scale = get("QVR_SCALE");
  if (scale == "linear") {
    options.scale = ScaleMode::Linear;
  } else if (!scale.empty() && scale != "integer") {
    return make_error("QVR_SCALE must be integer or linear, not \"" + scale + "\"");
  }
  auto mouse = on_off("QVR_MOUSE", lookup("QVR_MOUSE"), true);
  if (!mouse) return make_error(mouse.error());
  options.mouse = *mouse;
  auto audio = on_off("QVR_AUDIO", lookup("QVR_AUDIO"), true);
  if (!audio) return make_error(audio.error());
  options.audio = *audio;
  return options;
}

Console::Console() = default;

Console::Console(std::unique_ptr<Clock> clock, std::unique_ptr<InputSource> input,
                 std::unique_ptr<Presenter> presenter, bool mouse_present)
    : mouse_(mouse_present),
      clock_(std::move(clock)),
      speaker_(std::make_unique<Speaker>(false)),
      presenter_(std::move(presenter)),
      input_(std::move(input)) {
  connect();
}

Console::~Console() = default;

// Needs clock_ and input_ to be set, because both are dereferenced here, and builds the pump
// before the reader that uses it. The hook looks up the speaker and presenter through this at each
// call, so the console has to stay at one address; it can be neither copied nor moved.
void Console::connect() {
  pump_ = std::make_unique<EventPump>(*clock_, *input_, mouse_);
  reader_ = std::make_unique<KeyReader>(*pump_, mouse_);
  pump_->set_before_wait([this] {
    speaker_->settle();
    present();
  });
}

void Console::present() { presenter_->present(display_, mouse_.pointer_view()); }

Result<std::unique_ptr<Console>> Console::create(const ConsoleOptions& options) {
  // The default constructor is private, so std::make_unique cannot call it.
  auto console = std::unique_ptr<Console>(new Console());
  console->mouse_ = Mouse(options.mouse);

  // Borrowed from clock_, which keeps ownership; stays null with the real clock. clock_ is
  // declared before input_ and so is destroyed after the script input that was given this pointer.
  VirtualClock* virtual_clock = nullptr;
  if (options.virtual_clock) {
    auto clock = options.clock_start ? std::make_unique<VirtualClock>(*options.clock_start)
                                     : std::make_unique<VirtualClock>();
    virtual_clock = clock.get();
    console->clock_ = std::move(clock);
  } else {
    console->clock_ = std::make_unique<RealClock>();
  }

  if (options.presenter == PresenterKind::Sdl) {
    auto window = SdlPresenter::open(options.scale);
    if (!window) return make_error(window.error());
    // Must come before the move below, which leaves *window null. The move passes on ownership
    // only; the presenter object stays where it is, so what SdlInput was given remains valid.
    console->input_ = std::make_unique<SdlInput>(**window);
    console->presenter_ = std::move(*window);
    console->speaker_ = std::make_unique<Speaker>(options.audio);
  } else {
    std::vector<ScriptCommand> commands;
    if (!options.script_path.empty()) {
      auto loaded = load_script(options.script_path);
      if (!loaded) return make_error(loaded.error());
      commands = std::move(*loaded);
    }
    // Returning the unique_ptr does not move the console itself, so this pointer stays good. The
    // input that receives the lambda belongs to the same console.
    Console* self = console.get();
    auto actions = [self](const ScriptCommand& command) {
      // Any op other than Shot is saved as text. A failed save is reported with its script line
      // and does not stop the run.
      const Status saved = command.op == ScriptOp::Shot
                               ? HeadlessPresenter::save_png(self->display_, command.path)
                               : HeadlessPresenter::save_text(self->display_, command.path);
      if (!saved) {
        std::fprintf(stderr, "script line %d: %s\n", command.line, saved.error().c_str());
      }
    };
    console->input_ = std::make_unique<ScriptInput>(std::move(commands), virtual_clock, actions);
    console->presenter_ = std::make_unique<HeadlessPresenter>();
    console->speaker_ = std::make_unique<Speaker>(false);
  }
  console->connect();
  return console;
}

Result<std::unique_ptr<Console>> Console::create_from_environment() {
  auto options = console_options_from([](const char* name) { return std::getenv(name); });
  if (!options) return make_error(options.error());
  return create(*options);
}

}  // namespace qvr::platform
