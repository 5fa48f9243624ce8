// The keys of a trend plot: the button bar on row 2 with its hot letters, the keys its buttons
// give when clicked, and what each key does (V, N, S, P, Z, X, H, Esc; the cursor keys go to
// the cursors while they are shown).
#pragma once

#include <functional>

#include "main/plots/trend_cursors.h"
#include "main/plots/trend_view.h"

namespace qvr::plots {

// The bar in the text colour with its hot letters in the highlight colour.
void draw_trend_button_bar(TrendView& view);

class TrendKeys {
 public:
  // draw_plot redraws the whole plot at the current level.
  TrendKeys(TrendView& view, TrendCursors& cursors, std::function<void()> draw_plot)
      : view_(view), cursors_(cursors), draw_plot_(std::move(draw_plot)) {}

  // One key of the common key reader (255: a left click). Returns 1 to go on, or kPlotLeft /
  // kPlotViewEvent when the view ends.
  int handle(int key);

 private:
  int view_first_event();
  void next();
  void setup();
  void print();
  void help();
  void zoom_key();
  void escape();

  TrendView& view_;
  TrendCursors& cursors_;
  std::function<void()> draw_plot_;
};

}  // namespace qvr::plots
