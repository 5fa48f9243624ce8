#include "main/plots/trend_drawing.h"

#include <algorithm>
#include <cmath>

namespace qvr::plots {

namespace {

using display::ZoomBox;
using platform::PixelPoint;
using platform::Point;

// Pixel positions within this distance of the screen's origin are drawn exactly by the
// painter; a run's lines must not reach beyond it.
constexpr double kNearPixels = 1 << 19;

// The level a record leaves: frequency and sensor the value after the event (B); RMS the
// value after it (C), or A when C is 0.
double level_of(const TrendView& view, const PlotRecord& r) {
  if (view.kind() == kRmsKind) return r.value_c != 0 ? r.value_c : r.value_a;
  return r.value_b;
}

// An RMS record's impulse peaks: vertical lines from 0 in the impulse pane.
void draw_impulses(TrendView& view, const PlotRecord& r, double x,
                   const std::optional<YWindow>& impulses, const YWindow& trend, int colour) {
  if (!impulses) return;
  if (r.impulse_positive() == 0 && r.impulse_negative() == 0) return;
  set_trend_window(view, impulses->bottom, impulses->top);
  view.painter().line(Point{x, 0}, Point{x, r.impulse_positive()}, colour);
  view.painter().line(Point{x, 0}, Point{x, r.impulse_negative()}, colour);
  set_trend_window(view, trend.bottom, trend.top);
}

}  // namespace

WindowValues window_values(TrendView& view) {
  const ZoomBox& w = view.window();
  WindowValues v;
  bool any = false;
  bool any_window_record = false;
  double level_before = 0;
  bool have_level_before = false;
  std::optional<PlotRecord> any_match;
  for (int i = 0; i < view.context.record_count; ++i) {
    const PlotRecord r = view.record(i);
    const double x = view.x_of_record(r);
    if (x < w.x_left) {
      if (view.matches(r)) {
        level_before = level_of(view, r);
        have_level_before = true;
        if (!any_match) any_match = r;
      }
      continue;
    }
    if (x > w.x_right) break;
    if (!any_window_record) v.first_index = i;
    any_window_record = true;
    v.last_index = i;
    if (!view.matches(r)) continue;
    if (!any) {
      any = true;
      v.trend = {r.value_c, r.value_c};
      v.units = r.units_text();
      v.units_letter = r.units_letter();
    }
    v.trend.min =
        std::min({v.trend.min, static_cast<double>(r.value_b), static_cast<double>(r.value_c)});
    v.trend.max =
        std::max({v.trend.max, static_cast<double>(r.value_a), static_cast<double>(r.value_c)});
    if (view.rms()) {
      v.impulses.min = std::min({v.impulses.min, static_cast<double>(r.impulse_positive()),
                                 static_cast<double>(r.impulse_negative())});
      v.impulses.max = std::max({v.impulses.max, static_cast<double>(r.impulse_positive()),
                                 static_cast<double>(r.impulse_negative())});
    }
  }
  if (!any_window_record) v.first_index = v.last_index + 1;
  if (!any) {
    // No event of the plot in the window: the level before it, flat.
    v.trend = {level_before, level_before};
    if (!have_level_before && any_match) v.trend = {any_match->value_c, any_match->value_c};
    if (any_match) {
      v.units = any_match->units_text();
      v.units_letter = any_match->units_letter();
    }
  }
  return v;
}

void set_trend_window(TrendView& view, double bottom, double top) {
  (void)view.painter().set_viewport(trend_box());
  (void)view.painter().set_window(platform::Window{
      view.window().x_left, bottom, view.window().x_right, top, platform::WindowAxis::YUp});
}

void draw_time_grid(TrendView& view, double bottom, double top) {
  const Division& d = division_for(view.window().width());
  view.division_length = d.length;
  for (double x = view.window().x_left + d.length; x <= view.window().x_right; x += d.length) {
    view.painter().line(Point{x, bottom}, Point{x, top}, view.colours().grid, kTrendGridStyle);
  }
}

void draw_trend(TrendView& view, const YWindow& trend, const std::optional<YWindow>& impulses,
                double floor_value) {
  const ZoomBox w = view.window();
  platform::Painter& painter = view.painter();
  const int colour = view.plot_colour();
  const int dotted_colour = view.colours().highlight;
  auto y = [&](double value) { return std::max(value, floor_value); };
  std::optional<double> level;
  double pen_x = w.x_left;
  bool dotted_end = false;
  // The limits: the values in force and where they started.
  double high = 0, low = 0, limit_x = w.x_left;
  bool limits = false;
  // The impulse pane's zero line runs with the power periods.
  double zero_x = w.x_left;

  // Records inside the window that follow each other on one pixel column draw a step onto
  // the column and vertical lines that join up, all in the plot colour; what they cover is
  // the step and one vertical line from the lowest to the highest value they pass (and in
  // the impulse pane one line over all their peaks and 0). A run is drawn when a record
  // leaves its column or before anything else is drawn, so that every pixel ends up as the
  // record-by-record drawing left it. Values that are no numbers or lie far off the screen,
  // and exclusive-or drawing, go record by record.
  const bool batch = painter.draw_op() == platform::RasterOp::Set;
  struct ColumnRun {
    bool open = false;
    int column = 0;
    double x = 0;  // of the run's first record
    double lowest = 0, highest = 0;
    bool impulses = false;
    double impulse_lowest = 0, impulse_highest = 0;
  } run;
  auto flush = [&] {
    if (!run.open) return;
    run.open = false;
    painter.line(Point{run.x, run.lowest}, Point{run.x, run.highest}, colour);
    if (run.impulses && impulses) {
      set_trend_window(view, impulses->bottom, impulses->top);
      painter.line(Point{run.x, run.impulse_lowest}, Point{run.x, run.impulse_highest}, colour);
      set_trend_window(view, trend.bottom, trend.top);
    }
  };
  // Whether a value keeps its line on the painter's exact path.
  auto near = [&](double value) {
    const PixelPoint p = painter.to_pixel(Point{w.x_left, value});
    return std::isfinite(value) && std::abs(p.y) < kNearPixels;
  };
  auto near_impulses = [&](const PlotRecord& r) {
    if (!impulses) return true;
    // The impulse window is not set here: its pixel rows are reckoned from the pane's values.
    const double rows_per_unit = (trend_box().height() - 1) / (impulses->top - impulses->bottom);
    auto impulse_near = [&](double value) {
      return std::isfinite(value) &&
             std::abs((value - impulses->bottom) * rows_per_unit) < kNearPixels / 2;
    };
    return impulse_near(r.impulse_positive()) && impulse_near(r.impulse_negative());
  };
  // Adds a record's vertical path (the values in the order drawn) to the run on its column.
  auto add_to_run = [&](const PlotRecord& r, double x, int column,
                        std::initializer_list<double> values, bool draw_step) {
    if (draw_step) painter.line(Point{pen_x, y(*level)}, Point{x, y(*level)}, colour);
    if (!run.open) {
      run.open = true;
      run.column = column;
      run.x = x;
      run.lowest = run.highest = y(*level);
      run.impulses = false;
    }
    for (const double v : values) {
      run.lowest = std::min(run.lowest, y(v));
      run.highest = std::max(run.highest, y(v));
    }
    if (view.rms() && (r.impulse_positive() != 0 || r.impulse_negative() != 0)) {
      const double a = r.impulse_positive(), b = r.impulse_negative();
      if (!run.impulses) {
        run.impulses = true;
        run.impulse_lowest = run.impulse_highest = 0;
      }
      run.impulse_lowest = std::min({run.impulse_lowest, a, b});
      run.impulse_highest = std::max({run.impulse_highest, a, b});
    }
  };

  auto draw_limits_to = [&](double x) {
    if (!limits) return;
    flush();
    painter.line(Point{limit_x, y(high)}, Point{x, y(high)}, view.colours().grid,
                 kTrendDottedStyle);
    painter.line(Point{limit_x, y(low)}, Point{x, y(low)}, view.colours().grid, kTrendDottedStyle);
  };
  auto draw_zero_to = [&](double x, bool dotted) {
    if (!impulses) return;
    flush();
    set_trend_window(view, impulses->bottom, impulses->top);
    painter.line(Point{zero_x, 0}, Point{x, 0}, dotted ? dotted_colour : colour,
                 dotted ? kTrendDottedStyle : platform::kSolidLine);
    set_trend_window(view, trend.bottom, trend.top);
    zero_x = x;
  };

  set_trend_window(view, trend.bottom, trend.top);
  for (int i = 0; i < view.context.record_count; ++i) {
    const PlotRecord r = view.record(i);
    const double x = view.x_of_record(r);
    if (r.kind == kPowerOnKind || r.kind == kPowerOffKind) {
      const bool off = r.kind == kPowerOffKind;
      if (x > w.x_right) {
        dotted_end = off;
        break;
      }
      if (x < w.x_left) continue;
      flush();
      if (level) {
        painter.line(Point{pen_x, y(*level)}, Point{x, y(*level)}, off ? dotted_colour : colour,
                     off ? kTrendDottedStyle : platform::kSolidLine);
        pen_x = x;
      }
      draw_zero_to(x, off);
      continue;
    }
    if (!view.matches(r)) continue;
    if (x > w.x_right) break;
    if (x < w.x_left || !level) {
      flush();
      level = level_of(view, r);
      pen_x = w.x_left;
      if (view.rms()) {
        high = r.high_limit;
        low = r.low_limit;
        limit_x = w.x_left;
        limits = true;
      }
      // The first record of the walk inside the window only sets the level.
      if (x >= w.x_left && view.rms()) draw_impulses(view, r, x, impulses, trend, colour);
      continue;
    }
    // A record inside the window.
    const int column = painter.to_pixel(Point{x, 0}).x;
    if (run.open && column != run.column) flush();
    if (view.rms()) {
      if (r.high_limit != high || r.low_limit != low) {
        draw_limits_to(x);
        high = r.high_limit;
        low = r.low_limit;
        limit_x = x;
      }
      const double after = r.value_c != 0 ? r.value_c : r.value_a;
      if (batch && near(*level) && near(r.value_b) && near(r.value_a) && near(after) &&
          near_impulses(r)) {
        add_to_run(r, x, column, {r.value_b, r.value_a, after}, !run.open);
      } else {
        flush();
        painter.line(Point{pen_x, y(*level)}, Point{x, y(*level)}, colour);
        painter.line(Point{x, y(*level)}, Point{x, y(r.value_b)}, colour);
        painter.line(Point{x, y(r.value_b)}, Point{x, y(r.value_a)}, colour);
        painter.line(Point{x, y(r.value_a)}, Point{x, y(after)}, colour);
        draw_impulses(view, r, x, impulses, trend, colour);
      }
      level = after;
    } else {
      if (batch && near(*level) && near(r.value_b)) {
        add_to_run(r, x, column, {r.value_b}, !run.open);
      } else {
        flush();
        painter.line(Point{pen_x, y(*level)}, Point{x, y(*level)}, colour);
        painter.line(Point{x, y(*level)}, Point{x, y(r.value_b)}, colour);
      }
      level = r.value_b;
    }
    pen_x = x;
  }
  flush();
  view.last_segment_dotted = dotted_end;
  if (level) {
    painter.line(Point{pen_x, y(*level)}, Point{w.x_right, y(*level)},
                 dotted_end ? dotted_colour : colour,
                 dotted_end ? kTrendDottedStyle : platform::kSolidLine);
  }
  draw_limits_to(w.x_right);
  draw_zero_to(w.x_right, dotted_end);
}

void draw_pane_separator(TrendView& view) {
  const int mid = (trend_box().top + trend_box().bottom) / 2;
  platform::PainterStateSaver saver(view.painter());
  view.painter().reset_window();
  view.painter().reset_viewport();
  view.painter().line(Point{trend_box().left, mid}, Point{trend_box().right, mid},
                      view.colours().frame);
}

}  // namespace qvr::plots
