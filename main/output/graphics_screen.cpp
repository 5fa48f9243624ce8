/*
 * Opens the graphics screen in one of two layouts, redraws its title, status row and plot boxes,
 * and leads back to text mode. Both open functions go through open_common, then set cursor_area_,
 * and only then capture the cursor images, which the put functions later combine with the picture
 * by exclusive-or. Cursor puts and clearing work in absolute pixels through ScreenPixels, which
 * lifts the viewport and window for one scope, so a display's own window survives them.
 */
#include "main/output/graphics_screen.h"

#include <algorithm>
#include <string>

namespace qvr::output {

namespace {

using platform::PixelRect;
using platform::Point;

constexpr char kVerticalBar = static_cast<char>(0xB3);  // "│" in the screen's character set
constexpr double kReturnToTextSeconds = 0.5;

// Cuts or fills to exactly `width` characters: "SHORT" at width 42 becomes 5 letters and 37
// blanks.
std::string padded(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return s;
}

// Pixel drawing on the whole screen, whatever viewport and window a display has set.
class ScreenPixels {
 public:
  // The saver is built in the initialiser list, before the two resets, so it holds the caller's
  // state and not the reset one.
  explicit ScreenPixels(platform::Painter& painter) : painter_(painter), saver_(painter) {
    painter_.reset_window();
    painter_.reset_viewport();
  }
  platform::Painter* operator->() { return &painter_; }

 private:
  platform::Painter& painter_;
  platform::PainterStateSaver saver_;
};

}  // namespace

// `roles` keeps the default table entries and `c` receives the colours found there, so status
// becomes table[2]. A field added to the struct needs a line here, or it keeps its entry number as
// if that were a colour.
GraphicsColours GraphicsColours::from_table(const ui::ColourTable& table) {
  GraphicsColours roles;
  GraphicsColours c;
  c.background = table[roles.background];
  c.text = table[roles.text];
  c.status = table[roles.status];
  c.grid = table[roles.grid];
  c.title = table[roles.title];
  c.highlight = table[roles.highlight];
  c.prompt = table[roles.prompt];
  c.frame = table[roles.frame];
  for (int i = 0; i < 4; ++i) c.channel[i] = table[roles.channel[i]];
  c.cursor = table[roles.cursor];
  return c;
}

// 'B' gives channel[1]. Lower-case letters fall outside the range and get the text colour.
int GraphicsColours::channel_colour(char letter) const {
  if (letter >= 'A' && letter <= 'D') return channel[letter - 'A'];
  return text;
}

GraphicsScreen::GraphicsScreen(platform::Console& console, const ui::ColourTable& table)
    : console_(console),
      painter_(console.display()),
      colours_(GraphicsColours::from_table(table)) {}

// Common first half of both layouts. It leaves the pointer hidden; each open function shows it
// again as its last step, after its drawing is done.
void GraphicsScreen::open_common(std::string_view title, std::string_view location_name) {
  platform::Mouse& mouse = console_.mouse();
  mouse.hide_pointer();
  console_.display().set_mode(platform::VideoMode::Graphics);
  painter_.reset_window();
  painter_.reset_viewport();
  painter_.set_draw_op(platform::RasterOp::Set);
  painter_.set_background(colours_.background);
  painter_.clear_screen(colours_.background);
  open_ = true;
  // Images of an earlier layout are dropped here, so a failed capture, or a plot screen opened
  // after an event screen, cannot leave an old cursor in use.
  vertical_cursor_ = {};
  horizontal_cursor_ = {};
  // Must be set before draw_status_line, which writes the name from this member.
  location_name_ = std::string(location_name);
  draw_title(title);
  draw_status_line();
}

void GraphicsScreen::open_event_screen(std::string_view title, std::string_view location_name) {
  open_common(title, location_name);
  const PixelRect& a = kEventPlotArea;
  painter_.box(Point{a.left, a.top}, Point{a.right, a.bottom}, colours_.frame);
  // One pixel inside the box, (26, 44)-(613, 305), so cursors leave the frame alone. The capture
  // reads this area, so it has to be set first.
  cursor_area_ = PixelRect{a.left + 1, a.top + 1, a.right - 1, a.bottom - 1};
  capture_cursor_images(true);
  platform::Mouse& mouse = console_.mouse();
  mouse.set_limits(kButtonBarLimitY, a.bottom, 0, platform::kScreenWidth - 1);
  mouse.show_pointer(platform::kPointerArrow);
}

void GraphicsScreen::open_plot_screen(std::string_view title, std::string_view location_name,
                                      PlotPanes panes) {
  open_common(title, location_name);
  const PixelRect& o = kPlotOuterBox;
  const PixelRect& i = kPlotInnerBox;
  painter_.box(Point{o.left, o.top}, Point{o.right, o.bottom}, colours_.frame);
  painter_.box(Point{i.left, i.top}, Point{i.right, i.bottom}, colours_.background);
  // The whole inner box serves here, edge included, because that edge is drawn in the background
  // colour.
  cursor_area_ = i;
  capture_cursor_images(false);
  (void)painter_.set_viewport(i);
  (void)painter_.set_window(platform::Window{
      static_cast<double>(i.left), static_cast<double>(i.top), static_cast<double>(i.right),
      static_cast<double>(i.bottom), platform::WindowAxis::YDown});
  // Drawn after the capture, whose erasing of column 68 would otherwise leave a gap at the line's
  // left end. The row is (44 + 318) / 2 = 181.
  if (panes == PlotPanes::Two) {
    const int mid = (i.top + i.bottom) / 2;
    painter_.line(Point{i.left, mid}, Point{i.right, mid}, colours_.frame);
  }
  platform::Mouse& mouse = console_.mouse();
  mouse.set_limits(kButtonBarLimitY, o.bottom, 0, platform::kScreenWidth - 1);
  mouse.show_pointer(platform::kPointerArrow);
}

// Needs cursor_area_ set and a blank left column and top row, since erasing paints them in the
// background colour. A failed capture leaves its image empty, which turns the matching put into a
// no-op.
void GraphicsScreen::capture_cursor_images(bool with_horizontal) {
  // Each line is drawn once on the freshly cleared plot, captured, and erased again.
  ScreenPixels px(painter_);
  const PixelRect& a = cursor_area_;
  px->set_draw_op(platform::RasterOp::Set);
  bool failed = false;

  px->line(Point{a.left, a.top}, Point{a.left, a.bottom}, colours_.cursor, kCursorStyle);
  auto vertical = px->capture(Point{a.left, a.top}, Point{a.left, a.bottom});
  px->line(Point{a.left, a.top}, Point{a.left, a.bottom}, colours_.background);
  if (vertical) {
    vertical_cursor_ = std::move(vertical.value());
  } else {
    failed = true;
  }

  if (with_horizontal) {
    px->line(Point{a.left, a.top}, Point{a.right, a.top}, colours_.cursor, kCursorStyle);
    auto horizontal = px->capture(Point{a.left, a.top}, Point{a.right, a.top});
    px->line(Point{a.left, a.top}, Point{a.right, a.top}, colours_.background);
    if (horizontal) {
      horizontal_cursor_ = std::move(horizontal.value());
    } else {
      failed = true;
    }
  }
  // One beep, even when both captures failed.
  if (failed) console_.speaker().beep();
}

// Keeps no record of where the cursor is: to move it, the caller puts it again at the old column
// and then at the new one.
void GraphicsScreen::put_vertical_cursor(int pixel_x) {
  if (vertical_cursor_.empty() || pixel_x < cursor_area_.left || pixel_x > cursor_area_.right)
    return;
  // With the window reset the point stays in screen pixels; the viewport only confines the put to
  // the cursor area.
  ScreenPixels px(painter_);
  (void)px->set_viewport(cursor_area_);
  px->put(Point{pixel_x, cursor_area_.top}, vertical_cursor_, platform::PutAction::Xor);
}

void GraphicsScreen::put_horizontal_cursor(int pixel_y) {
  if (horizontal_cursor_.empty() || pixel_y < cursor_area_.top || pixel_y > cursor_area_.bottom)
    return;
  ScreenPixels px(painter_);
  (void)px->set_viewport(cursor_area_);
  px->put(Point{cursor_area_.left, pixel_y}, horizontal_cursor_, platform::PutAction::Xor);
}

// The cut to 80 characters also keeps the unsigned subtraction below from wrapping. A title of 13
// letters starts at column (80 - 13) / 2 + 1 = 34.
void GraphicsScreen::draw_title(std::string_view title) {
  title_ =
      std::string(title.substr(0, std::min<std::size_t>(title.size(), platform::kTextColumns)));
  blank(kTitleRow, 1, platform::kTextColumns);
  const int column = static_cast<int>((platform::kTextColumns - title_.size()) / 2) + 1;
  print(kTitleRow, column, title_, colours_.title);
}

void GraphicsScreen::draw_status_line() {
  blank(kStatusRow, 1, platform::kTextColumns);
  print(kStatusRow, kStatusBarColumn1, std::string(1, kVerticalBar), colours_.status);
  print(kStatusRow, kStatusBarColumn2, std::string(1, kVerticalBar), colours_.status);
  restore_status_line();
}

void GraphicsScreen::restore_status_line() {
  // 42 + 2 cells fill columns 23 to 66, short of the bar at 68.
  print(kStatusRow, kStatusNameColumn, padded(location_name_, kLocationNameWidth) + "  ",
        colours_.status);
}

// Only stores the name; row 25 shows it after the next draw_status_line or restore_status_line.
void GraphicsScreen::set_location_name(std::string_view name) {
  location_name_ = std::string(name);
}

void GraphicsScreen::print(int row, int column, std::string_view text, int colour) {
  painter_.text(row, column, text, colour, colours_.background);
}

void GraphicsScreen::blank(int row, int column, int count) {
  // A negative count would become a huge length in the cast below.
  if (count <= 0) return;
  print(row, column, std::string(static_cast<std::size_t>(count), ' '), colours_.text);
}

// The viewport and window stay set on the painter for the drawing that follows.
void GraphicsScreen::set_event_window(double x_left, double y_bottom, double x_right,
                                      double y_top) {
  (void)painter_.set_viewport(kEventPlotArea);
  (void)painter_.set_window(
      platform::Window{x_left, y_bottom, x_right, y_top, platform::WindowAxis::YUp});
}

void GraphicsScreen::clear_event_plot() {
  ScreenPixels px(painter_);
  const PixelRect& a = kEventPlotArea;
  px->filled_box(Point{a.left + 1, a.top + 1}, Point{a.right - 1, a.bottom - 1},
                 colours_.background);
  // The event viewport includes the edge pixels, so curves may have run over the frame.
  px->box(Point{a.left, a.top}, Point{a.right, a.bottom}, colours_.frame);
}

// Also wipes the separating line of a two-pane screen and any cursor showing; neither is drawn
// again here, and a later put at the old column would draw the cursor instead of removing it.
void GraphicsScreen::clear_plot_area() {
  ScreenPixels px(painter_);
  const PixelRect& i = kPlotInnerBox;
  px->filled_box(Point{i.left, i.top}, Point{i.right, i.bottom}, colours_.background);
}

void GraphicsScreen::return_to_text_mode() {
  platform::DisplayAdapter& display = console_.display();
  console_.mouse().hide_pointer();
  painter_.reset_window();
  painter_.reset_viewport();
  display.clear_graphics(0);
  display.set_mode(platform::VideoMode::Text);
  console_.delay(kReturnToTextSeconds);
  display.text().clear(0x07);
  // With the images empty, cursor puts do nothing until a layout is opened again.
  vertical_cursor_ = {};
  horizontal_cursor_ = {};
  open_ = false;
}

void draw_limit_legend(GraphicsScreen& screen) {
  const GraphicsColours& c = screen.colours();
  screen.print(9, 37, "HIGH Limit", c.text);
  screen.print(11, 37, "LOW  Limit", c.text);
  ScreenPixels px(screen.painter());
  // Row 9 covers pixel rows 112 to 125, so 8.5 cells (119) runs through the middle of its text;
  // 147 does the same for row 11.
  const double high_y = 8.5 * kCharHeight;
  const double low_y = 10.5 * kCharHeight;
  px->line(Point{128, high_y}, Point{279, high_y}, c.grid, kDottedStyle);
  px->line(Point{128, low_y}, Point{279, low_y}, c.grid, kDottedStyle);
}

void draw_arrow(platform::Painter& painter, int x, int y0, ArrowDirection direction) {
  ScreenPixels px(painter);
  px->set_draw_op(platform::RasterOp::Set);
  // Pixel rows grow downwards, so down is +1. From y0 = 100 a down arrow has its tip at 135 and
  // barb ends at 127; an up arrow has 65 and 73.
  const int sign = direction == ArrowDirection::Down ? 1 : -1;
  const int tip = y0 + sign * kArrowStemPixels;
  const int barb_y = tip - sign * kArrowBarbPixels;
  px->line(Point{x, y0}, Point{x, tip}, kArrowColour);
  px->line(Point{x, tip}, Point{x + kArrowBarbPixels, barb_y}, kArrowColour);
  px->line(Point{x, tip}, Point{x - kArrowBarbPixels, barb_y}, kArrowColour);
}

}  // namespace qvr::output
