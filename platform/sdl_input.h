// Input from the SDL window: keys as the program's codes, mouse motion and presses as screen
// pixels (through the window's scaling and borders), closing the window as Quit. Waiting
// blocks in SDL's event wait, so an idle program uses no processor time.
//
// A wait joined with a serial line blocks in the same SDL event wait: a watcher thread
// blocks in poll() on the line's descriptor and, when bytes arrive, posts an SDL event that
// wakes the wait (SDL's event wait is woken by events posted from other threads).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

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
  std::optional<InputEvent> wait_event_on_line(double timeout_seconds,
                                               const LineWatch& line) override;

 private:
  class LineWatcher;

  // Turns one SDL event into program events (text input may give several); returns false
  // when the window needs a redraw, so the caller returns to let it present.
  bool translate(const SDL_Event& event);
  InputEvent mouse_event(InputKind kind, int window_x, int window_y) const;

  SdlPresenter& presenter_;
  std::deque<InputEvent> ready_;
  std::uint32_t line_event_type_;
  std::unique_ptr<LineWatcher> watcher_;  // started at the first wait on a line
};

}  // namespace qvr::platform
