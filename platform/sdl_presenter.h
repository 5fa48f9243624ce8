// The window people look at: titled "433MAIN", resizable, the 640 x 350 screen scaled to fit with
// its aspect kept (black bars around it), whole-number or smooth scaling. It redraws only when the
// adapter's generation or the pointer changed, or the window needs it (resized, exposed).
//
// Sharp (whole-number) scaling draws into the window surface itself and sends the window
// only the rectangle that changed, so the once-a-second clock costs a few hundred pixels
// instead of a full frame through the renderer. Smooth scaling goes through the renderer,
// which interpolates.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/result.h"
#include "platform/presenter.h"
#include "platform/window_viewport.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace qvr::platform {

class SdlPresenter final : public Presenter {
 public:
  // Opens the window; fails with a readable message when no display can be opened.
  // The window is the screen of 433MAIN, so that is its title; other programs name their own.
  static Result<std::unique_ptr<SdlPresenter>> open(ScaleMode scale, const char* title = "433MAIN");
  ~SdlPresenter() override;
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  void present(const DisplayAdapter& adapter, const PointerView& pointer) override;

  // The screen pixel under a window position (mouse coordinates of SDL events).
  ScreenPoint window_to_screen(int window_x, int window_y) const;
  // The window was resized or uncovered: the next present redraws.
  void mark_dirty() { dirty_ = true; }
  std::uint64_t frames_presented() const { return frames_presented_; }
  std::uint32_t window_id() const;

  // What the window shows now, read back from the renderer: width x height 0x00RRGGBB.
  struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;
  };
  Result<Capture> capture();

 private:
  SdlPresenter(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture);
  Viewport viewport() const;
  void output_size(int& width, int& height) const;
  void present_with_renderer();
  void present_to_surface();

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  bool surface_mode_ = false;             // no renderer: draws into the window surface
  std::vector<std::uint32_t> on_window_;  // what the window surface shows (surface mode)
  std::vector<std::uint32_t> scaled_;     // the scaled picture, window-sized (surface mode)
  ScaleMode scale_ = ScaleMode::Integer;
  std::vector<std::uint32_t> rendered_;
  std::vector<std::uint32_t> shown_;
  std::uint64_t generation_ = 0;
  bool has_frame_ = false;
  bool dirty_ = true;
  PointerView pointer_;
  std::uint64_t frames_presented_ = 0;
};

}  // namespace qvr::platform
