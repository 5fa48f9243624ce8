#include "platform/sdl_input.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cmath>

#include "platform/cp437_text.h"
#include "platform/sdl_key_translation.h"

namespace qvr::platform {

SdlInput::SdlInput(SdlPresenter& presenter) : presenter_(presenter) { SDL_StartTextInput(); }

SdlInput::~SdlInput() { SDL_StopTextInput(); }

InputEvent SdlInput::mouse_event(InputKind kind, int window_x, int window_y) const {
  const ScreenPoint point = presenter_.window_to_screen(window_x, window_y);
  return InputEvent{kind, 0, point.x, point.y};
}

bool SdlInput::translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      ready_.push_back(InputEvent{InputKind::Quit, 0, 0, 0});
      break;
    case SDL_KEYDOWN: {
      const int code = translate_sdl_key(event.key.keysym.sym, event.key.keysym.mod);
      if (code != 0) ready_.push_back(InputEvent{InputKind::Key, code, 0, 0});
      break;
    }
    case SDL_TEXTINPUT:
      if (!modifiers_suppress_text(static_cast<std::uint16_t>(SDL_GetModState()))) {
        for (const char c : utf8_to_cp437(event.text.text)) {
          ready_.push_back(InputEvent{InputKind::Key, static_cast<unsigned char>(c), 0, 0});
        }
      }
      break;
    case SDL_MOUSEMOTION:
      ready_.push_back(mouse_event(InputKind::MouseMove, event.motion.x, event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) {
        ready_.push_back(mouse_event(InputKind::LeftPress, event.button.x, event.button.y));
      } else if (event.button.button == SDL_BUTTON_RIGHT) {
        ready_.push_back(mouse_event(InputKind::RightPress, event.button.x, event.button.y));
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) {
        ready_.push_back(mouse_event(InputKind::LeftRelease, event.button.x, event.button.y));
      }
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_RESTORED ||
          event.window.event == SDL_WINDOWEVENT_SHOWN) {
        presenter_.mark_dirty();
        return false;
      }
      break;
    default:
      break;
  }
  return true;
}

std::optional<InputEvent> SdlInput::wait_event(double timeout_seconds) {
  using Clock = std::chrono::steady_clock;
  const bool forever = !std::isfinite(timeout_seconds);
  const auto deadline =
      forever ? Clock::time_point::max()
              : Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(std::max(0.0, timeout_seconds)));
  for (;;) {
    if (!ready_.empty()) {
      const InputEvent event = ready_.front();
      ready_.pop_front();
      return event;
    }
    SDL_Event event;
    int got = 0;
    if (forever) {
      got = SDL_WaitEvent(&event);
    } else {
      const auto left = deadline - Clock::now();
      // Rounded up, so that a wait never ends just before its deadline and comes back
      // for a run of zero-length waits.
      const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      got = left_ms <= 0
                ? SDL_PollEvent(&event)
                : SDL_WaitEventTimeout(
                      &event, static_cast<int>(std::min<long long>(left_ms, 24LL * 3600 * 1000)));
    }
    if (got == 0) return std::nullopt;
    if (!translate(event)) return std::nullopt;
    if (ready_.empty() && !forever && Clock::now() >= deadline) return std::nullopt;
  }
}

}  // namespace qvr::platform
