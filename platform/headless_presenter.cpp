/*
 * Keeps two pictures: the bare screen, rendered again only when the adapter's generation changes,
 * and a copy with the pointer drawn on it. The save functions read the adapter directly, so they
 * need no earlier present.
 */
#include "platform/headless_presenter.h"

#include <fstream>

#include "platform/frame_render.h"
#include "platform/png_writer.h"
#include "platform/pointer_overlay.h"

namespace qvr::platform {

HeadlessPresenter::HeadlessPresenter() : rendered_(kFramePixels, 0), shown_(kFramePixels, 0) {}

void HeadlessPresenter::present(const DisplayAdapter& adapter, const PointerView& pointer) {
  // has_frame_ forces the first render even if the adapter's generation equals the initial 0.
  const bool screen_changed = !has_frame_ || adapter.generation() != generation_;
  if (!screen_changed && pointer == pointer_) return;
  if (screen_changed) {
    if (!render_frame(adapter, rendered_).ok()) return;
    generation_ = adapter.generation();
    has_frame_ = true;
  }
  pointer_ = pointer;
  // Starting from the bare screen removes the pointer drawn last time.
  shown_ = rendered_;
  draw_pointer(shown_, adapter.mode(), pointer);
  ++frames_presented_;
}

Status HeadlessPresenter::save_png(const DisplayAdapter& adapter, const std::string& path) {
  return write_screen_png(path, adapter);
}

Status HeadlessPresenter::save_text(const DisplayAdapter& adapter, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return make_error("cannot write the screen text to " + path);
  out << dump_text(adapter) << '\n';
  // Closing flushes the buffer, so a late write error shows in the check below.
  out.close();
  if (!out) return make_error("cannot write the screen text to " + path);
  return Status::success();
}

}  // namespace qvr::platform
