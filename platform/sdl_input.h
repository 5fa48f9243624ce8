// Input from the SDL window: keys as the program's codes, mouse motion and presses as screen
// pixels (through the window's scaling and borders), closing the window as Quit. Waiting
// blocks in SDL's event wait, so an idle program uses no processor time.
#pragma once

#include <deque>

#include "platform/input_event.h"
#include "platform/sdl_presenter.h"

union SDL_Event;

namespace qvr::platform {

class SdlInput final : public InputSource {
 public:
  explicit SdlInput(SdlPresenter& presenter);
  ~SdlInput() override;
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  std::optional<InputEvent> wait_event(double timeout_seconds) override;

 private:
  // Turns one SDL event into program events (text input may give several); returns false
  // when the window needs a redraw, so the caller returns to let it present.
  bool translate(const SDL_Event& event);
  InputEvent mouse_event(InputKind kind, int window_x, int window_y) const;

  SdlPresenter& presenter_;
  std::deque<InputEvent> ready_;
};

}  // namespace qvr::platform
