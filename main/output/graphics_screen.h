// The graphics screen the event display, the harmonic analysis and the trend plots draw into:
// the 640 x 350 screen with the 80 x 25 text grid over it, its title line (row 1), status line
// (row 25), plot boxes, the cursor images, the mouse set-up for graphics, and the way back to
// the text screen.
//
// Screen layout (pixels of the 640 x 350 screen, corners inclusive; text rows and columns
// 1-based, 8 x 14 cells):
//   row 1        title, centred, in the title colour
//   row 2        the display's button bar (drawn by the display)
//   event display plot area (25, 43)-(614, 306), a box in the frame colour
//   trend plots and analyses: outer box (66, 43)-(616, 320) in the frame colour, inner box
//                (68, 44)-(614, 318) in the background colour, logical = pixel coordinates
//   row 25       "│" at column 20, the location name (42 columns) from column 23, "│" at 68
//
// Cursor images are captured once when a screen opens: a dotted (F0F0h) vertical line as high
// as the inside of the plot box, and for the event display also a horizontal one as wide as
// it. A cursor is put with exclusive-or, so putting it twice at the same place restores the
// picture. When an image cannot be made the screen beeps and goes on without it (puts then do
// nothing).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "main/ui/colours.h"
#include "platform/console.h"
#include "platform/painter.h"

namespace qvr::output {

inline constexpr int kCharHeight = platform::kCellHeight;  // 14
inline constexpr std::uint16_t kDottedStyle = 0x3333;      // legend sample lines
inline constexpr std::uint16_t kCursorStyle = 0xF0F0;      // cursor lines

inline constexpr int kTitleRow = 1;
inline constexpr int kButtonBarRow = 2;
inline constexpr int kStatusRow = 25;
inline constexpr int kStatusBarColumn1 = 20;
inline constexpr int kStatusNameColumn = 23;
inline constexpr int kStatusBarColumn2 = 68;
inline constexpr int kLocationNameWidth = 42;

// The event display's plot area; the box is drawn on its edge pixels.
inline constexpr platform::PixelRect kEventPlotArea{25, 43, 614, 306};
// The trend plots' and analyses' boxes.
inline constexpr platform::PixelRect kPlotOuterBox{66, 43, 616, 320};
inline constexpr platform::PixelRect kPlotInnerBox{68, 44, 614, 318};
// The pointer is the arrow above this pixel row (the button bar and title).
inline constexpr int kButtonBarLimitY = (kButtonBarRow)*kCharHeight;  // 28

// The colour roles of the graphics screens as colour table entries (resolved through the
// table, so that /B gives the monochrome look).
struct GraphicsColours {
  int background = 0;
  int text = 15;                      // button bars, prompts' input, plain texts
  int status = 2;                     // the status line on row 25
  int grid = 7;                       // grid lines, legend lines, messages in the plot
  int title = 11;                     // the title line
  int highlight = 14;                 // hot letters, readouts, selected names
  int prompt = 10;                    // questions asked on the graphics screen
  int frame = 7;                      // plot boxes
  int channel[4] = {12, 10, 11, 13};  // curves of channels A, B, C, D
  int cursor = 15;                    // the colour cursor lines show on the background

  // The roles looked up in a colour table: each field holds the colour to draw with.
  static GraphicsColours from_table(const ui::ColourTable& table);
  // The colour of channel 'A'..'D' (any other character: the text colour).
  int channel_colour(char letter) const;
};

enum class PlotPanes { One, Two };

class GraphicsScreen {
 public:
  // The console and table outlive the screen. Nothing changes on the screen until a frame
  // is opened.
  GraphicsScreen(platform::Console& console, const ui::ColourTable& table);

  platform::Console& console() { return console_; }
  platform::Painter& painter() { return painter_; }
  const GraphicsColours& colours() const { return colours_; }
  // True once a frame has been opened and until return_to_text_mode.
  bool is_open() const { return open_; }

  // Switches to graphics, clears the screen, writes the title and the status line, draws the
  // event plot box, captures the vertical and horizontal cursor images and sets up the mouse
  // (pointer limits below the title row, the arrow above the button-bar limit row).
  void open_event_screen(std::string_view title, std::string_view location_name);
  // The same title and status line, the outer and inner plot boxes, the viewport and logical
  // window of the inner box (logical = pixel), the separating line at mid-height for two
  // panes, and the vertical cursor image.
  void open_plot_screen(std::string_view title, std::string_view location_name, PlotPanes panes);

  // Rewrites the title on row 1 (blanked first).
  void draw_title(std::string_view title);
  // Clears row 25 and writes the whole status line.
  void draw_status_line();
  // After a message on row 25: the location name again at column 23 in the status colour
  // (42 columns and two blanks, so a longer message leaves nothing behind).
  void restore_status_line();
  void set_location_name(std::string_view name);
  const std::string& location_name() const { return location_name_; }

  // Text on the grid in a colour, on the background colour (the cells are filled).
  void print(int row, int column, std::string_view text, int colour);
  // Blanks `count` cells of a row from a column.
  void blank(int row, int column, int count);

  // The event plot area: viewport on the area, logical window for the view (y up), so the
  // view's x left lies on pixel column 25 and its y top on pixel row 43.
  void set_event_window(double x_left, double y_bottom, double x_right, double y_top);
  // Clears the inside of the event plot box to the background and draws the box again.
  void clear_event_plot();
  // The inside of the inner plot box to the background; keeps the window.
  void clear_plot_area();

  // ---- cursor images ----
  bool has_vertical_cursor() const { return !vertical_cursor_.empty(); }
  bool has_horizontal_cursor() const { return !horizontal_cursor_.empty(); }
  // Puts the vertical cursor with exclusive-or at a screen pixel column, over the inside of
  // the current plot box; the horizontal one at a screen pixel row across it. Columns or rows
  // outside the plot box are left out.
  void put_vertical_cursor(int pixel_x);
  void put_horizontal_cursor(int pixel_y);
  // The inside of the box the cursors run in (event area or inner plot box, less its edge).
  const platform::PixelRect& cursor_area() const { return cursor_area_; }

  // Hides the pointer, clears, switches to the 80-column text screen, waits 0.5 s on the
  // console's clock, clears again and releases the cursor images.
  void return_to_text_mode();

 private:
  void open_common(std::string_view title, std::string_view location_name);
  void capture_cursor_images(bool with_horizontal);

  platform::Console& console_;
  platform::Painter painter_;
  GraphicsColours colours_;
  std::string title_;
  std::string location_name_;
  bool open_ = false;
  platform::PixelRect cursor_area_{};
  platform::Image vertical_cursor_;
  platform::Image horizontal_cursor_;
};

// The legend of a limit diagram: "HIGH Limit" at row 9 column 37 and "LOW  Limit" at row 11
// column 37 in the text colour, each with a dotted sample line (3333h, grid colour) from x 128
// to x 279 at the height of row 8.5 and row 10.5 (y 119 and 147).
void draw_limit_legend(GraphicsScreen& screen);

enum class ArrowDirection { Up, Down };
// An arrow in colour 14 from (x, y0) in screen pixels: a stem of 2.5 character heights (35
// pixels) up or down, and at its end two 8-pixel barbs pointing back along it.
void draw_arrow(platform::Painter& painter, int x, int y0, ArrowDirection direction);
inline constexpr int kArrowColour = 14;
inline constexpr int kArrowStemPixels = 35;
inline constexpr int kArrowBarbPixels = 8;

}  // namespace qvr::output
