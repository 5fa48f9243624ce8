/*
 * Shows the adapter's screen in an SDL window, by one of two paths chosen once at opening:
 * straight into the window surface, or through a renderer and a streaming texture. A present
 * renders the adapter into one buffer, draws the pointer on a copy of it and hands that copy to
 * the chosen path. Drawing and mouse mapping both derive the viewport from the current output
 * size, so they agree after a resize. The generation, the last pointer and the dirty flag decide
 * whether a present does any work.
 */
#include "platform/sdl_presenter.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <optional>

#include "platform/frame_render.h"
#include "platform/pointer_overlay.h"
#include "platform/scaled_blit.h"

namespace qvr::platform {

namespace {

// The first window size: the largest whole multiple of the screen that leaves room on the
// desktop, at most three times.
void initial_size(int& width, int& height) {
  // The unscaled size stands if the desktop cannot be queried or even the double size does not
  // fit.
  width = kScreenWidth;
  height = kScreenHeight;
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return;
  for (int factor = 3; factor >= 2; --factor) {
    // The window may take 90% of the desktop's width and 80% of its height. On 1600 x 900 that is
    // 1440 x 720: three times needs 1920 x 1050 and fails, twice needs 1280 x 700 and fits.
    if (kScreenWidth * factor <= desktop.w * 9 / 10 &&
        kScreenHeight * factor <= desktop.h * 8 / 10) {
      width = kScreenWidth * factor;
      height = kScreenHeight * factor;
      return;
    }
  }
}

}  // namespace

Result<std::unique_ptr<SdlPresenter>> SdlPresenter::open(ScaleMode scale, const char* title) {
  // SDL counts these calls, so a success here needs exactly one SDL_QuitSubSystem: in a failure
  // path below or, once a presenter exists, in its destructor.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return make_error(std::string("cannot open the window: ") + SDL_GetError());
  }
  int width = 0;
  int height = 0;
  initial_size(width, height);
  SDL_Window* window =
      SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) {
    // The text is copied before the clean-up, because later SDL calls may replace it.
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return make_error("cannot open the window: " + why);
  }
  SDL_SetWindowMinimumSize(window, kScreenWidth / 2, kScreenHeight / 2);
  // The program draws its own pointer in the screen's shapes.
  SDL_ShowCursor(SDL_DISABLE);
  // The surface is the window's own shared-memory picture, not a texture of a GL context:
  // without a graphics card a GL context rasterises in software on every present.
  if (scale == ScaleMode::Integer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Without a window surface, whole-number scaling falls through to the renderer below.
  if (scale == ScaleMode::Integer && SDL_GetWindowSurface(window) != nullptr) {
    auto presenter = std::unique_ptr<SdlPresenter>(new SdlPresenter(window, nullptr, nullptr));
    presenter->scale_ = scale;
    presenter->surface_mode_ = true;
    return presenter;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  // A missing renderer also leaves the texture null, so the one check below covers both failures.
  SDL_Texture* texture = renderer == nullptr ? nullptr
                                             : SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                                 SDL_TEXTUREACCESS_STREAMING,
                                                                 kScreenWidth, kScreenHeight);
  if (texture == nullptr) {
    const std::string why = SDL_GetError();
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return make_error("cannot draw into the window: " + why);
  }
  // The renderer path can still serve whole-number scaling, which must not blend neighbouring
  // pixels.
  SDL_SetTextureScaleMode(texture,
                          scale == ScaleMode::Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  auto presenter = std::unique_ptr<SdlPresenter>(new SdlPresenter(window, renderer, texture));
  presenter->scale_ = scale;
  return presenter;
}

// Takes over the window and, where given, the renderer and texture; the destructor releases them.
// Both handles are null in surface mode.
SdlPresenter::SdlPresenter(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture)
    : window_(window),
      renderer_(renderer),
      texture_(texture),
      rendered_(kFramePixels, 0),
      shown_(kFramePixels, 0) {}

SdlPresenter::~SdlPresenter() {
  // The texture goes before its renderer and the renderer before its window, since destroying a
  // renderer also frees its textures. The window surface belongs to the window and is not freed
  // here.
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::uint32_t SdlPresenter::window_id() const { return SDL_GetWindowID(window_); }

// Gives the size in pixels, which on a high-DPI display can be larger than the window size SDL
// reports. It stays 0 x 0 when there is no surface.
void SdlPresenter::output_size(int& width, int& height) const {
  width = 0;
  height = 0;
  if (!surface_mode_) {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    return;
  }
  if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    width = surface->w;
    height = surface->h;
  }
}

Viewport SdlPresenter::viewport() const {
  int width = 0;
  int height = 0;
  output_size(width, height);
  return fit_viewport(width, height, scale_);
}

ScreenPoint SdlPresenter::window_to_screen(int window_x, int window_y) const {
  int window_width = 0;
  int window_height = 0;
  int output_width = 0;
  int output_height = 0;
  // Mouse positions are in window units but the viewport is in output pixels, so the mapping needs
  // both sizes.
  SDL_GetWindowSize(window_, &window_width, &window_height);
  output_size(output_width, output_height);
  return platform::window_to_screen(window_x, window_y, window_width, window_height, output_width,
                                    output_height, viewport());
}

void SdlPresenter::present(const DisplayAdapter& adapter, const PointerView& pointer) {
  // generation_ starts at 0, which an adapter could also report, so has_frame_ forces the first
  // rendering.
  const bool screen_changed = !has_frame_ || adapter.generation() != generation_;
  if (!screen_changed && !dirty_ && pointer == pointer_) return;
  if (screen_changed) {
    // A failed rendering returns before the generation is stored, so the next present tries again.
    if (!render_frame(adapter, rendered_).ok()) return;
    generation_ = adapter.generation();
    has_frame_ = true;
  }
  pointer_ = pointer;
  // The pointer is drawn only on the copy. When it moves, a fresh copy of rendered_ removes the
  // old pointer without rendering the adapter again.
  shown_ = rendered_;
  draw_pointer(shown_, adapter.mode(), pointer);
  surface_mode_ ? present_to_surface() : present_with_renderer();
  dirty_ = false;
}

void SdlPresenter::present_with_renderer() {
  // The row length is in bytes: 640 pixels of 4 bytes make 2560.
  SDL_UpdateTexture(texture_, nullptr, shown_.data(),
                    kScreenWidth * static_cast<int>(sizeof(std::uint32_t)));
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // The texture covers only the viewport, so clearing to black is what makes the bars.
  SDL_RenderClear(renderer_);
  const Viewport area = viewport();
  const SDL_Rect target{area.x, area.y, area.width, area.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
  ++frames_presented_;
}

void SdlPresenter::present_to_surface() {
  // After a resize the old surface is gone; asking again gives the new one.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
  // on_window_ is empty before the first present, so its size differs and the whole picture is
  // drawn.
  const bool whole = dirty_ || on_window_.size() != shown_.size();
  // The edges of a PixelRect are inclusive, hence the - 1: the full screen runs from 0 to 639 and
  // from 0 to 349.
  std::optional<PixelRect> changed = whole ? PixelRect{0, 0, kScreenWidth - 1, kScreenHeight - 1}
                                           : changed_rect(on_window_, shown_);
  // A new generation can still yield identical pixels; then nothing is sent and the frame count
  // stays.
  if (!changed) return;
  on_window_ = shown_;
  const ScaledBlit blit(fit_viewport(surface->w, surface->h, scale_));
  const Uint32 format = surface->format->format;
  const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
  std::optional<PixelRect> written;
  if (direct) {
    // 0x00RRGGBB is the surface's own pixel: scale straight into it.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
    // SDL gives the pitch in bytes, while the pointer steps in 4-byte pixels. A row may be longer
    // than the visible width.
    const int pitch = surface->pitch / 4;
    if (whole) {
      // Blacks out the entire surface first, so that no bar keeps pixels from an earlier layout.
      for (int y = 0; y < surface->h; ++y)
        std::fill_n(pixels + static_cast<std::ptrdiff_t>(y) * pitch, surface->w, 0xFF000000u);
    }
    // The changed rectangle is in screen pixels, the returned one in surface pixels, ready for the
    // window update below.
    written = blit.copy(shown_, *changed, pixels, pitch,
                        [](std::uint32_t colour) { return colour | 0xFF000000u; });
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else {
    // Any other surface format: scale into a picture of our own and let SDL convert it.
    if (whole || scaled_.size() != static_cast<std::size_t>(surface->w) * surface->h) {
      scaled_.assign(static_cast<std::size_t>(surface->w) * surface->h, 0xFF000000u);
    }
    written = blit.copy(shown_, *changed, scaled_.data(), surface->w,
                        [](std::uint32_t colour) { return colour | 0xFF000000u; });
    // The SDL surface only borrows the memory of scaled_, so the buffer must not be resized before
    // the surface is freed. Freeing it leaves the pixels alone.
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
        scaled_.data(), surface->w, surface->h, 32, surface->w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (picture == nullptr) return;
    SDL_Rect all{0, 0, surface->w, surface->h};
    SDL_Rect destination = all;
    SDL_BlitSurface(picture, &all, surface, &destination);
    SDL_FreeSurface(picture);
  }
  // A whole redraw also changed the bars, so the full window is sent; otherwise the written
  // rectangle is enough.
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else if (written) {
    const SDL_Rect area{written->left, written->top, written->width(), written->height()};
    SDL_UpdateWindowSurfaceRects(window_, &area, 1);
  }
  ++frames_presented_;
}

// Surface mode reads the surface as it stands, while renderer mode draws the last uploaded texture
// again. Either way the rows come out without padding, and the frame count is not touched.
Result<SdlPresenter::Capture> SdlPresenter::capture() {
  Capture result;
  if (surface_mode_) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr)
      return make_error(std::string("cannot read the window: ") + SDL_GetError());
    SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0);
    if (copy == nullptr)
      return make_error(std::string("cannot read the window: ") + SDL_GetError());
    result.width = copy->w;
    result.height = copy->h;
    result.rgb.resize(static_cast<std::size_t>(copy->w) * copy->h);
    SDL_LockSurface(copy);
    for (int y = 0; y < copy->h; ++y) {
      // The copy's pitch is in bytes and may include padding, so each row is located by its byte
      // offset and copied separately.
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(copy->pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * copy->pitch);
      std::copy(row, row + copy->w, result.rgb.begin() + static_cast<std::ptrdiff_t>(y) * copy->w);
    }
    SDL_UnlockSurface(copy);
    SDL_FreeSurface(copy);
    // The top byte carries no colour in this format; clearing it lets pixels be compared directly
    // with 0x00RRGGBB values.
    for (std::uint32_t& pixel : result.rgb) pixel &= 0xFFFFFF;
    return result;
  }
  // The back buffer is undefined after a present, so the picture is drawn again first.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const Viewport area = viewport();
  const SDL_Rect target{area.x, area.y, area.width, area.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  if (SDL_GetRendererOutputSize(renderer_, &result.width, &result.height) != 0) {
    return make_error(std::string("cannot read the window: ") + SDL_GetError());
  }
  result.rgb.assign(
      static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height), 0);
  // The pixels are read before any SDL_RenderPresent, while the picture just drawn is still in the
  // back buffer.
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, result.rgb.data(),
                           result.width * static_cast<int>(sizeof(std::uint32_t))) != 0) {
    return make_error(std::string("cannot read the window: ") + SDL_GetError());
  }
  for (std::uint32_t& pixel : result.rgb) pixel &= 0xFFFFFF;
  return result;
}

}  // namespace qvr::platform
