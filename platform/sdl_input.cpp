/*
 * Collects window events in a queue of program events and hands them out one a call, sleeping in
 * SDL's wait while the queue is empty. When a wait also covers a line, a second thread polls the
 * descriptor and wakes the first by pushing an event of a registered type. translate answers that
 * event with false, so the caller gets no input event and can look at the line itself. The two
 * threads share the watched descriptor and a generation number under a mutex.
 */
#include "platform/sdl_input.h"

#include <SDL2/SDL.h>
#ifndef _WIN32
#include <poll.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/cp437_text.h"
#include "platform/sdl_key_translation.h"

namespace qvr::platform {

#ifndef _WIN32
// Blocks in poll() on a line's descriptor for the main thread and posts an SDL event of
// `event_type` when it has input. One watch at a time; a new watch or a cancel replaces it.
class SdlInput::LineWatcher {
 public:
  explicit LineWatcher(std::uint32_t event_type) : event_type_(event_type) {
    // The pipe must exist before the thread starts, because run() polls its read end. If it cannot
    // be made, both ends stay -1 and usable() tells the caller not to watch.
    if (::pipe(cancel_) != 0) cancel_[0] = cancel_[1] = -1;
    thread_ = std::thread([this] { run(); });
  }
  ~LineWatcher() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    // The thread may be inside poll() or in the condition wait, so each gets its own wake. The
    // pipe is closed only after the join, when nothing polls it any more.
    wake();
    changed_.notify_all();
    thread_.join();
    for (const int fd : cancel_) {
      if (fd >= 0) ::close(fd);
    }
  }
  LineWatcher(const LineWatcher&) = delete;
  LineWatcher& operator=(const LineWatcher&) = delete;

  bool usable() const { return cancel_[0] >= 0; }

  void watch(int descriptor) {
    {
      std::lock_guard lock(mutex_);
      descriptor_ = descriptor;
      ++generation_;
    }
    // This reaches the thread only in its condition wait. A poll() in progress is ended by the
    // byte that cancel() writes.
    changed_.notify_all();
  }
  void cancel() {
    {
      std::lock_guard lock(mutex_);
      // After a post nothing is being watched or polled, and a byte written now would only disturb
      // the next poll.
      if (descriptor_ < 0 && !polling_) return;
      descriptor_ = -1;
      ++generation_;
    }
    wake();
  }

 private:
  void wake() {
    const char byte = 0;
    if (cancel_[1] >= 0) (void)!::write(cancel_[1], &byte, 1);
  }

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      // The condition is tested before sleeping, so a watch set before the thread gets here is not
      // lost.
      changed_.wait(lock, [this] { return quit_ || descriptor_ >= 0; });
      if (quit_) return;
      const int descriptor = descriptor_;
      // Copied under the lock, because poll() runs without it and the members may change
      // meanwhile.
      const std::uint64_t generation = generation_;
      polling_ = true;
      lock.unlock();
      pollfd fds[2] = {{descriptor, POLLIN, 0}, {cancel_[0], POLLIN, 0}};
      int r = 0;
      do {
        r = ::poll(fds, 2, -1);
      } while (r < 0 && errno == EINTR);
      if ((fds[1].revents & POLLIN) != 0) {
        // One read takes up to 64 bytes, so several wakes in a row collapse into one.
        char drain[64];
        (void)!::read(cancel_[0], drain, sizeof drain);
      }
      lock.lock();
      polling_ = false;
      // If the copy was 4 and a cancel made it 5, this result belongs to a finished wait and must
      // not be posted.
      if (generation != generation_) continue;  // cancelled or replaced meanwhile
      // A wake byte left from an earlier cancel can end the poll with neither case true.
      // descriptor_ is then still set, and the loop polls again.
      if ((fds[0].revents & POLLIN) != 0) {
        descriptor_ = -1;  // one post a watch
        SDL_Event event{};
        event.type = event_type_;
        SDL_PushEvent(&event);
      } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        // A hung-up line would answer every poll at once: stop watching it and let the
        // window's wait run its time.
        descriptor_ = -1;
      }
    }
  }

  std::uint32_t event_type_;
  int cancel_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable changed_;
  int descriptor_ = -1;
  std::uint64_t generation_ = 0;
  // Set from the moment the descriptor is copied until the poll's result is taken in, so cancel()
  // knows a wake is needed.
  bool polling_ = false;
  bool quit_ = false;
  std::thread thread_;
};

#else
// Windows: the window waits in short slices while a line is watched (see wait_event_on_line).
class SdlInput::LineWatcher {};
#endif

SdlInput::SdlInput(SdlPresenter& presenter)
    : presenter_(presenter), line_event_type_(SDL_RegisterEvents(1)) {
  SDL_StartTextInput();
}

SdlInput::~SdlInput() {
  // Joins the watcher thread first, so that it posts no events while the rest is taken down.
  watcher_.reset();
  SDL_StopTextInput();
}

InputEvent SdlInput::mouse_event(InputKind kind, int window_x, int window_y) const {
  const ScreenPoint point = presenter_.window_to_screen(window_x, window_y);
  return InputEvent{kind, 0, point.x, point.y};
}

// True means only that waiting may go on; the event may have queued nothing.
bool SdlInput::translate(const SDL_Event& event) {
  // The type is assigned at run time, so it cannot be a case label below.
  if (event.type == line_event_type_) return false;  // the line has input: back to the caller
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
        // One text event can carry several characters, and each becomes its own key event.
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
      // Only the left button reports a release; a right click is complete with its press.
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

std::optional<InputEvent> SdlInput::wait_event_on_line(double timeout_seconds,
                                                       const LineWatch& line) {
  // SDL_RegisterEvents gives -1 when no event type is left. The watcher would then have nothing to
  // post, so the wait covers the window alone.
  if (line.descriptor < 0 || line_event_type_ == static_cast<std::uint32_t>(-1)) {
    return wait_event(timeout_seconds);
  }
  // Input already queued goes first. With a timeout of 0 the call returns the front event without
  // sleeping.
  if (!ready_.empty()) return wait_event(0);
#ifdef _WIN32
  // The window's messages and the line's event are not joined here: the wait looks at the
  // line every 50 ms.
  bool readable = false;
  (void)wait_for_descriptor(line.descriptor, 0, readable);
  if (readable) return std::nullopt;
  return wait_event(std::min(timeout_seconds, 0.05));
#else
  pollfd now{line.descriptor, POLLIN, 0};
  if (::poll(&now, 1, 0) > 0) return std::nullopt;  // bytes are there already
  if (!watcher_) watcher_ = std::make_unique<LineWatcher>(line_event_type_);
  // Without a working cancel pipe the wait is cut to 50 ms, so that the caller's next call looks
  // at the line again.
  if (!watcher_->usable()) return wait_event(std::min(timeout_seconds, 0.05));
  watcher_->watch(line.descriptor);
  std::optional<InputEvent> event = wait_event(timeout_seconds);
  // Runs however the wait ended, so the watcher does not go on polling a descriptor between calls.
  watcher_->cancel();
  return event;
#endif
}

std::optional<InputEvent> SdlInput::wait_event(double timeout_seconds) {
  using Clock = std::chrono::steady_clock;
  // Infinity cannot be converted to clock ticks, so it takes a path of its own without a deadline.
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
      // At or past the deadline the queue is still polled once, so a timeout of 0 picks up waiting
      // events. The cap of one day, 86,400,000 ms, fits an int.
      got = left_ms <= 0
                ? SDL_PollEvent(&event)
                : SDL_WaitEventTimeout(
                      &event, static_cast<int>(std::min<long long>(left_ms, 24LL * 3600 * 1000)));
    }
    if (got == 0) return std::nullopt;
    // A redraw or input on the line ends the call early, before the timeout.
    if (!translate(event)) return std::nullopt;
    // Events that yield no input must not stretch the wait past its deadline. If something was
    // queued, the loop goes round once more to return it, even when late.
    if (ready_.empty() && !forever && Clock::now() >= deadline) return std::nullopt;
  }
}

}  // namespace qvr::platform
