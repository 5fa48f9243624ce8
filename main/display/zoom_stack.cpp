/*
 * Keeps a box for each zoom level and the index of the current one. Zooming in moves the index and
 * stores a box there, while zooming out or jumping moves only the index. set() ignores a level
 * outside 0 to 20, and at() reads it as an empty box.
 */
#include "main/display/zoom_stack.h"

#include <algorithm>

namespace qvr::display {

namespace {
const ZoomBox kEmptyBox{};

bool valid_level(int level) { return level >= 0 && level <= ZoomStack::kDeepestLevel; }
}  // namespace

void ZoomStack::clear() {
  boxes_.fill(ZoomBox{});
  level_ = 0;
}

const ZoomBox& ZoomStack::at(int level) const {
  return valid_level(level) ? boxes_[static_cast<std::size_t>(level)] : kEmptyBox;
}

void ZoomStack::set(int level, const ZoomBox& box) {
  if (valid_level(level)) boxes_[static_cast<std::size_t>(level)] = box;
}

void ZoomStack::set_current(const ZoomBox& box) { set(level_, box); }

int ZoomStack::zoom_in(const ZoomBox& box) {
  // At level 20 the index stays and the new box replaces the one there.
  level_ = std::min(level_ + 1, kDeepestLevel);
  set_current(box);
  return level_;
}

bool ZoomStack::zoom_out() {
  if (level_ == 0) return false;
  --level_;
  return true;
}

void ZoomStack::go_to(int level) {
  if (valid_level(level)) level_ = level;
}

std::optional<ZoomBox> ZoomStack::remembered_deeper() const {
  if (level_ >= kDeepestLevel) return std::nullopt;
  const ZoomBox& deeper = at(level_ + 1);
  if (deeper.empty()) return std::nullopt;
  return deeper;
}

void ZoomStack::forget_from(int level) {
  // A negative level empties all 21, one above 20 none. The current level stays put.
  for (int l = std::max(level, 0); l <= kDeepestLevel; ++l)
    boxes_[static_cast<std::size_t>(l)] = ZoomBox{};
}

}  // namespace qvr::display
