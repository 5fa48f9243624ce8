// A presenter without a window: it keeps the latest frame in memory, for tests and scripted
// runs, and saves the screen as a PNG picture or the text screen as plain text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/presenter.h"

namespace qvr::platform {

class HeadlessPresenter final : public Presenter {
 public:
  HeadlessPresenter();

  void present(const DisplayAdapter& adapter, const PointerView& pointer) override;

  // The last presented screen with the pointer on top (black before the first present).
  std::span<const std::uint32_t> frame() const { return shown_; }
  // How many times the frame was rebuilt because something changed.
  std::uint64_t frames_presented() const { return frames_presented_; }

  // The adapter's current screen (without the pointer) as a PNG file, and its text screen
  // as 25 lines of UTF-8 text. Parent directories are not created.
  static Status save_png(const DisplayAdapter& adapter, const std::string& path);
  static Status save_text(const DisplayAdapter& adapter, const std::string& path);

 private:
  std::vector<std::uint32_t> rendered_;
  std::vector<std::uint32_t> shown_;
  std::uint64_t generation_ = 0;
  bool has_frame_ = false;
  PointerView pointer_;
  std::uint64_t frames_presented_ = 0;
};

}  // namespace qvr::platform
