// The zoom levels of the event display: 21 views, level 0 the whole record. Levels deeper
// than the current one may still hold a box the user zoomed into before; showing the cursors
// again offers that box. A box whose x right is at most 0.0000001 is empty.
#pragma once

#include <array>
#include <optional>

namespace qvr::display {

// A view of the waveform: x in ticks, y in display units.
struct ZoomBox {
  double x_left = 0;
  double y_bottom = 0;
  double x_right = 0;
  double y_top = 0;

  bool empty() const { return x_right <= 0.0000001; }
  double width() const { return x_right - x_left; }
  double height() const { return y_top - y_bottom; }
  bool operator==(const ZoomBox&) const = default;
};

class ZoomStack {
 public:
  static constexpr int kDeepestLevel = 20;
  static constexpr int kLevels = kDeepestLevel + 1;

  // Every level empty, level 0 current. An event load calls this, then sets level 0.
  void clear();

  int level() const { return level_; }
  const ZoomBox& current() const { return at(level_); }
  // The box of a level (0..20; others give an empty box).
  const ZoomBox& at(int level) const;
  // The grid stores the view it drew (possibly widened to the minimum spans) here.
  void set_current(const ZoomBox& box);
  void set(int level, const ZoomBox& box);

  // Zoom in: level = the smaller of level + 1 and 20, the box stored there. Returns the level.
  int zoom_in(const ZoomBox& box);
  // Zoom out one level; false (nothing changes) at level 0.
  bool zoom_out();
  // Makes `level` current without touching any box (0..20).
  void go_to(int level);

  // The box remembered one level deeper, when there is one.
  std::optional<ZoomBox> remembered_deeper() const;
  // Empties the levels from `level` to 20.
  void forget_from(int level);

 private:
  std::array<ZoomBox, kLevels> boxes_{};
  int level_ = 0;
};

}  // namespace qvr::display
