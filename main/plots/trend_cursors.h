// Cursors and zoom of a trend plot: two vertical cursors (LEFT, RIGHT) over the plot box,
// moved by the arrows, a click or a rubber band, and the zoom levels they open. Cursor values
// are x values (hundredths since midnight of date0); a move works in pixels of the box.
// Cursors are drawn by exclusive-or, so that the plot under them comes back.
#pragma once

#include <functional>

#include "main/plots/trend_view.h"

namespace qvr::plots {

class TrendCursors {
 public:
  // draw_plot redraws the whole plot at the current level (after a zoom in).
  TrendCursors(TrendView& view, std::function<void()> draw_plot)
      : view_(view), draw_plot_(std::move(draw_plot)) {}

  // Draws the cursor lines of the state (or takes them away when they are drawn).
  void put_cursors();
  // The cursor times, "LEFT  "/"RIGHT " and the speed on the axis row.
  void print_cursor_row();
  // "Z" without cursors: at the box remembered one level deeper, else at a quarter of the
  // window from each end; speed 3, LEFT active.
  void show_cursors();
  void hide_cursors();
  // A new level of the cursor interval (at least 5 seconds wide), then the plot redrawn.
  void zoom_in();
  // Arrows, Space and 1..9 while the cursors are shown; false for any other key.
  bool cursor_key(int key);
  // A left click inside the plot box: moves the active cursor, or starts or ends a rubber band.
  void click_in_plot(platform::PixelPoint at);

 private:
  int pixel_of(double x) const;
  double x_at_relative(int relative) const;
  int relative_of(double x) const { return pixel_of(x) - trend_box().left; }
  void clamp_into_window(double& x) const;
  void move_active_to(int relative);

  TrendView& view_;
  std::function<void()> draw_plot_;
};

}  // namespace qvr::plots
