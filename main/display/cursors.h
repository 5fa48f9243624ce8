// Cursors and zoom of the event display: two horizontal cursors (UPPER, LOWER) and two
// vertical ones (LEFT, RIGHT) that measure a waveform and mark the box to zoom into, the
// rubber band that drags such a box with the mouse, and the 21 zoom levels.
//
// Positions. Cursor values are logical: LEFT and RIGHT in ticks, UPPER and LOWER in display
// units. Moves work in pixels relative to the plot area (25, 43)-(614, 306): x = pixel - 25
// (0..589), y = pixel - 43 (0..263, downwards). A cursor stays inside the box: x 1..588,
// y 1..262, and never comes closer than 5 pixels to its partner.
//
// The pixel of a logical value is taken against the current zoom level's view, the same
// mapping the display's logical window gives (the view's x left on the plot's left pixel
// column, its y top on the top row). A channel's horizontal factor scales window and view
// alike, so it does not enter here.
//
// Drawing goes through the graphics screen's cursor images (exclusive-or), the readout
// through cursor_readout.h; redrawing the waveform at a new view is the display's, through
// EventViewHooks.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "main/display/cursor_readout.h"
#include "main/display/zoom_stack.h"
#include "main/output/graphics_screen.h"
#include "main/output/rubber_band.h"

namespace qvr::display {

// In the order Space steps through them.
enum CursorIndex : int { kUpper = 0, kRight = 1, kLower = 2, kLeft = 3 };
inline constexpr int kCursorCount = 4;
inline constexpr std::array<std::string_view, kCursorCount> kCursorNames = {"UPPER ", "RIGHT ",
                                                                            "LOWER ", "LEFT  "};
inline constexpr int kCursorSeparation = 5;  // pixels, at least, between partners
inline constexpr int kPickUpDistance = 3;    // pixels from a cursor's line
inline constexpr int kDefaultSpeed = 3;

// Relative plot pixels <-> logical values for one view.
struct PlotMapping {
  ZoomBox view;
  platform::PixelRect area = output::kEventPlotArea;

  int last_x() const { return area.width() - 1; }   // 589: the right edge, relative
  int last_y() const { return area.height() - 1; }  // 263: the bottom edge, relative
  int x_pixel(double ticks) const;                  // relative, rounded
  int y_pixel(double units) const;
  double x_value(int relative_x) const;
  double y_value(int relative_y) const;
};

struct CursorValues {
  double upper = 0;
  double lower = 0;
  double left = 0;
  double right = 0;
  bool operator==(const CursorValues&) const = default;
};

// Relative pixel positions of the four cursors.
struct CursorPixels {
  int upper = 0;
  int right = 0;
  int lower = 0;
  int left = 0;
  bool operator==(const CursorPixels&) const = default;
};

// ---- the pure rules (no drawing) ----

// A key move of the selected cursor by `step` pixels: Up/Down act on UPPER or LOWER, Left/
// Right on LEFT or RIGHT, each kept inside the box and 5 pixels from its partner. Returns
// the new positions, or nothing when the key does not apply to the selected cursor.
std::optional<CursorPixels> move_by_key(const CursorPixels& pixels, int selected, int key, int step,
                                        const PlotMapping& mapping);

// Bit i set: cursor i is picked up.
using GrabMask = unsigned;
// The cursors whose lines lie within 3 pixels of a relative click position (a corner picks
// up a horizontal and a vertical one).
GrabMask cursors_near(const CursorPixels& pixels, platform::PixelPoint relative_click);
// Drops the picked-up cursors at a relative click position: inside the box, and UPPER at
// most LOWER - 5, LOWER at least UPPER + 5, LEFT at most RIGHT - 5, RIGHT at least LEFT + 5.
CursorPixels drop_at(const CursorPixels& pixels, GrabMask grabbed,
                     platform::PixelPoint relative_click, const PlotMapping& mapping);

// What the display does for the cursors and zoom.
struct EventViewHooks {
  // Clears the graph area, sets the logical window to the current zoom level's view (x
  // times the channel's horizontal factor) and redraws the event there: the grid (which may
  // widen the view to the minimum spans and store it as the current level), the scale line
  // and the curves.
  std::function<void()> redraw_view;
  // Reprints the scale line(s) after the cursors were hidden (row 23 is already blank; with
  // overlaid voltage and current the display blanks row 24 and prints both lines).
  std::function<void()> reprint_scale_line;
};

// The measuring and zooming state of the event display, and its key and mouse handling.
class CursorsAndZoom {
 public:
  CursorsAndZoom(output::GraphicsScreen& screen, EventViewHooks hooks);

  ZoomStack& zoom() { return zoom_; }
  const ZoomStack& zoom() const { return zoom_; }
  const CursorValues& values() const { return values_; }
  // The harmonic analysis starts its window at the LEFT value.
  void set_left(double ticks) { values_.left = ticks; }
  bool shown() const { return shown_; }
  int selected() const { return selected_; }
  int speed() const { return speed_; }
  int step_pixels() const { return 3 * speed_ - 2; }
  GrabMask grabbed() const { return grabbed_; }
  bool picked_up() const { return grabbed_ != 0; }
  bool rubber_band_active() const { return band_.active(); }
  PlotMapping mapping() const { return PlotMapping{zoom_.current()}; }
  CursorPixels pixels() const;

  // The readout's units text (first letter U) and, for overlaid voltage and current, the
  // current-to-voltage ratio (0: no second row). Set by the display after each load.
  void set_units(std::string_view units, double current_ratio = 0);

  // Every event load: all levels empty, level 0 current, cursors hidden without erasing
  // (the screen was redrawn), pick-up and rubber band dropped. The display then stores the
  // level 0 view.
  void reset();

  // "Z" (waveform shown, nothing picked up): speed 3 and UPPER selected, then either the
  // cursors are shown (level below 20 and hidden: at the remembered deeper box, else a
  // quarter inside the view) or the view zooms into the cursor box.
  void show_or_zoom_in();
  // Esc. Drops a pick-up, cancels a rubber band, hides shown cursors, or zooms out one level.
  // Returns false when there was nothing to do (hidden cursors at level 0).
  bool escape();
  // "X" at a level above 0: cursors hidden, pick-up cancelled, back to the whole record
  // (level 0); deeper boxes stay remembered. Returns false at level 0 (the display leaves).
  bool exit_zoom();
  // Space, "1".."9" and the arrow keys while the cursors are shown; true when used.
  bool handle_key(int key);
  // A left click at a screen pixel (the key 255). Returns true when used: a drop, a pick-up,
  // the start or the end of a rubber band, or any click while the band is active. Clicks on
  // the button bar are left to the display, except "eXit" (columns 64-69) during a band,
  // which ends the band.
  bool handle_click(platform::PixelPoint click, bool waveform_shown);
  // Every pass of the display's key loop: stretches an active rubber band to the pointer.
  void follow_pointer();

  // Prints the readout for the current values.
  void print_readout();

 private:
  void show_cursors();
  void zoom_in();
  void zoom_out_one();
  void hide_cursors();
  void draw_all();
  void put_cursor(int index, const CursorPixels& pixels);
  void set_from_pixels(const CursorPixels& pixels, const CursorPixels& before);
  void print_selected_name();
  void print_speed();
  void set_pointer(int shape);

  output::GraphicsScreen& screen_;
  EventViewHooks hooks_;
  ZoomStack zoom_;
  CursorValues values_;
  bool shown_ = false;
  int selected_ = kUpper;
  int speed_ = kDefaultSpeed;
  GrabMask grabbed_ = 0;
  output::RubberBand band_;
  std::string units_ = "Volts";
  double current_ratio_ = 0;
};

}  // namespace qvr::display
