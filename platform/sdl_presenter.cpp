#include "platform/sdl_presenter.h"

#include <SDL2/SDL.h>

#include "platform/frame_render.h"
#include "platform/pointer_overlay.h"

namespace qvr::platform {

namespace {

// The first window size: the largest whole multiple of the screen that leaves room on the
// desktop, at most three times.
void initial_size(int& width, int& height) {
  width = kScreenWidth;
  height = kScreenHeight;
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return;
  for (int factor = 3; factor >= 2; --factor) {
    if (kScreenWidth * factor <= desktop.w * 9 / 10 &&
        kScreenHeight * factor <= desktop.h * 8 / 10) {
      width = kScreenWidth * factor;
      height = kScreenHeight * factor;
      return;
    }
  }
}

}  // namespace

Result<std::unique_ptr<SdlPresenter>> SdlPresenter::open(ScaleMode scale) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return make_error(std::string("cannot open the window: ") + SDL_GetError());
  }
  int width = 0;
  int height = 0;
  initial_size(width, height);
  SDL_Window* window = SDL_CreateWindow("433", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        width, height,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) {
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return make_error("cannot open the window: " + why);
  }
  SDL_SetWindowMinimumSize(window, kScreenWidth / 2, kScreenHeight / 2);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* texture =
      renderer == nullptr ? nullptr
                          : SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                              SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                              kScreenHeight);
  if (texture == nullptr) {
    const std::string why = SDL_GetError();
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return make_error("cannot draw into the window: " + why);
  }
  SDL_SetTextureScaleMode(texture, scale == ScaleMode::Linear ? SDL_ScaleModeLinear
                                                              : SDL_ScaleModeNearest);
  // The program draws its own pointer in the screen's shapes.
  SDL_ShowCursor(SDL_DISABLE);
  auto presenter = std::unique_ptr<SdlPresenter>(new SdlPresenter(window, renderer, texture));
  presenter->scale_ = scale;
  return presenter;
}

SdlPresenter::SdlPresenter(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture)
    : window_(window),
      renderer_(renderer),
      texture_(texture),
      rendered_(kFramePixels, 0),
      shown_(kFramePixels, 0) {}

SdlPresenter::~SdlPresenter() {
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::uint32_t SdlPresenter::window_id() const { return SDL_GetWindowID(window_); }

Viewport SdlPresenter::viewport() const {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  return fit_viewport(width, height, scale_);
}

ScreenPoint SdlPresenter::window_to_screen(int window_x, int window_y) const {
  int window_width = 0;
  int window_height = 0;
  int output_width = 0;
  int output_height = 0;
  SDL_GetWindowSize(window_, &window_width, &window_height);
  SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
  return platform::window_to_screen(window_x, window_y, window_width, window_height,
                                    output_width, output_height, viewport());
}

void SdlPresenter::present(const DisplayAdapter& adapter, const PointerView& pointer) {
  const bool screen_changed = !has_frame_ || adapter.generation() != generation_;
  if (!screen_changed && !dirty_ && pointer == pointer_) return;
  if (screen_changed) {
    if (!render_frame(adapter, rendered_).ok()) return;
    generation_ = adapter.generation();
    has_frame_ = true;
  }
  pointer_ = pointer;
  shown_ = rendered_;
  draw_pointer(shown_, adapter.mode(), pointer);
  SDL_UpdateTexture(texture_, nullptr, shown_.data(),
                    kScreenWidth * static_cast<int>(sizeof(std::uint32_t)));
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const Viewport area = viewport();
  const SDL_Rect target{area.x, area.y, area.width, area.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
  dirty_ = false;
  ++frames_presented_;
}

Result<SdlPresenter::Capture> SdlPresenter::capture() {
  // The back buffer is undefined after a present, so the picture is drawn again first.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const Viewport area = viewport();
  const SDL_Rect target{area.x, area.y, area.width, area.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  Capture result;
  if (SDL_GetRendererOutputSize(renderer_, &result.width, &result.height) != 0) {
    return make_error(std::string("cannot read the window: ") + SDL_GetError());
  }
  result.rgb.assign(static_cast<std::size_t>(result.width) *
                        static_cast<std::size_t>(result.height),
                    0);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, result.rgb.data(),
                           result.width * static_cast<int>(sizeof(std::uint32_t))) != 0) {
    return make_error(std::string("cannot read the window: ") + SDL_GetError());
  }
  for (std::uint32_t& pixel : result.rgb) pixel &= 0xFFFFFF;
  return result;
}

}  // namespace qvr::platform
