#include "main/plots/trend_drawing.h"

#include <algorithm>
#include <cmath>

namespace qvr::plots {

namespace {

using display::ZoomBox;
using platform::Point;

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

  auto draw_limits_to = [&](double x) {
    if (!limits) return;
    view.painter().line(Point{limit_x, y(high)}, Point{x, y(high)}, view.colours().grid,
                        kTrendDottedStyle);
    view.painter().line(Point{limit_x, y(low)}, Point{x, y(low)}, view.colours().grid,
                        kTrendDottedStyle);
  };
  auto draw_zero_to = [&](double x, bool dotted) {
    if (!impulses) return;
    set_trend_window(view, impulses->bottom, impulses->top);
    view.painter().line(Point{zero_x, 0}, Point{x, 0}, dotted ? dotted_colour : colour,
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
      if (level) {
        view.painter().line(Point{pen_x, y(*level)}, Point{x, y(*level)},
                            off ? dotted_colour : colour,
                            off ? kTrendDottedStyle : platform::kSolidLine);
        pen_x = x;
      }
      draw_zero_to(x, off);
      continue;
    }
    if (!view.matches(r)) continue;
    if (x > w.x_right) break;
    if (x < w.x_left || !level) {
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
    if (view.rms()) {
      if (r.high_limit != high || r.low_limit != low) {
        draw_limits_to(x);
        high = r.high_limit;
        low = r.low_limit;
        limit_x = x;
      }
      const double after = r.value_c != 0 ? r.value_c : r.value_a;
      view.painter().line(Point{pen_x, y(*level)}, Point{x, y(*level)}, colour);
      view.painter().line(Point{x, y(*level)}, Point{x, y(r.value_b)}, colour);
      view.painter().line(Point{x, y(r.value_b)}, Point{x, y(r.value_a)}, colour);
      view.painter().line(Point{x, y(r.value_a)}, Point{x, y(after)}, colour);
      level = after;
      draw_impulses(view, r, x, impulses, trend, colour);
    } else {
      view.painter().line(Point{pen_x, y(*level)}, Point{x, y(*level)}, colour);
      view.painter().line(Point{x, y(*level)}, Point{x, y(r.value_b)}, colour);
      level = r.value_b;
    }
    pen_x = x;
  }
  view.last_segment_dotted = dotted_end;
  if (level) {
    view.painter().line(Point{pen_x, y(*level)}, Point{w.x_right, y(*level)},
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
