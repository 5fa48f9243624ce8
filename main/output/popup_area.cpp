/*
 * Keeps the picture under a popup for as long as the popup object lives, and runs its text cells
 * and buttons. The constructor captures the area and the destructor puts it back; saved_ links the
 * two and stays empty when the capture could not be made. Text positions and mouse clicks use the
 * same 1-based cell grid, through pixel_of and cell_at.
 */
#include "main/output/popup_area.h"

#include "common/basic_text.h"
#include "platform/event_pump.h"
#include "platform/free_memory.h"

namespace qvr::output {
namespace {

// The popup's text grid starts this far inside its area.
constexpr int kMarginX = 1;
constexpr int kMarginY = 4;

}  // namespace

PopupArea::PopupArea(PopupIo& io, platform::PixelRect area) : io_(io), area_(area) {
  platform::Console& console = io.screen.console();
  const std::uint64_t needed = save_area_bytes(area.width(), area.height());
  // io.free_memory, when set, takes the place of the platform's own figure. If no figure is
  // available the check is skipped and the capture itself decides.
  const std::optional<std::uint64_t> free =
      io.free_memory ? io.free_memory() : platform::free_memory();
  if (free && *free < needed) {
    console.speaker().beep();
    io.screen.print(kStatusRow, kStatusNameColumn,
                    number_text(static_cast<long>(*free)) + " free can not get " +
                        number_text(static_cast<long>(needed)),
                    io.screen.colours().status);
    // saved_ is still empty here, so the destructor will leave the screen as it is.
    return;
  }
  platform::Painter& painter = io.screen.painter();
  platform::PainterStateSaver state(painter);
  painter.reset_viewport();
  painter.reset_window();
  Result<platform::Image> image = painter.capture({area.left, area.top}, {area.right, area.bottom});
  if (!image.ok()) {
    console.speaker().beep();
    io.screen.print(kStatusRow, kStatusNameColumn, std::string(kGetErrorText),
                    io.screen.colours().status);
    return;
  }
  saved_ = std::move(image.value());
  platform::Mouse& mouse = console.mouse();
  // Read before the arrow replaces it, so that the destructor can bring the old shape back.
  saved_pointer_shape_ = mouse.chosen_shape();
  mouse.show_pointer(platform::kPointerArrow);
}

// Overwrites everything drawn in the area since the capture. Popups that overlap must therefore go
// in the reverse order of their making.
PopupArea::~PopupArea() {
  if (!saved_) return;
  platform::Painter& painter = io_.screen.painter();
  platform::PainterStateSaver state(painter);
  painter.reset_viewport();
  painter.reset_window();
  painter.put({area_.left, area_.top}, *saved_, platform::PutAction::Set);
  io_.screen.console().mouse().show_pointer(saved_pointer_shape_);
}

void PopupArea::clear() {
  platform::Painter& painter = io_.screen.painter();
  platform::PainterStateSaver state(painter);
  painter.reset_viewport();
  painter.reset_window();
  // Set makes the fill replace the picture whatever operation was in use before.
  painter.set_draw_op(platform::RasterOp::Set);
  const GraphicsColours& colours = io_.screen.colours();
  painter.filled_box({area_.left, area_.top}, {area_.right, area_.bottom}, colours.background);
  painter.box({area_.left, area_.top}, {area_.right, area_.bottom}, colours.frame);
}

platform::PixelPoint PopupArea::pixel_of(PopupCell cell) const {
  return {area_.left + kMarginX + (cell.column - 1) * platform::kCellWidth,
          area_.top + kMarginY + (cell.line - 1) * platform::kCellHeight};
}

void PopupArea::text(PopupCell cell, std::string_view characters, int colour) {
  io_.screen.painter().text_at_pixel(pixel_of(cell), characters, colour,
                                     io_.screen.colours().background);
}

std::optional<PopupCell> PopupArea::cell_at(int x, int y) const {
  if (!area_.contains(x, y)) return std::nullopt;
  const int dx = x - area_.left - kMarginX;
  const int dy = y - area_.top - kMarginY;
  // Division rounds towards zero, so without this test a click in the margin would count as line
  // or column 1.
  if (dx < 0 || dy < 0) return std::nullopt;
  return PopupCell{dy / platform::kCellHeight + 1, dx / platform::kCellWidth + 1};
}

int clicked_key(const PopupArea& area, int x, int y, std::span<const int> keys_by_line) {
  const std::optional<PopupCell> cell = area.cell_at(x, y);
  if (!cell || cell->line < 1 || static_cast<std::size_t>(cell->line) > keys_by_line.size())
    return 0;
  return keys_by_line[static_cast<std::size_t>(cell->line - 1)];
}

void draw_print_exit_buttons(PopupArea& area, const GraphicsColours& colours,
                             const PrintExitButtons& buttons) {
  area.text({buttons.line, buttons.print_column}, "[ Print ]", colours.text);
  // The hot letters go over the labels just written, 2 cells into "[ Print ]" and 3 into "[ eXit
  // ]".
  area.text({buttons.line, buttons.print_column + 2}, "P", colours.highlight);
  area.text({buttons.line, buttons.exit_column}, "[ eXit ]", colours.text);
  area.text({buttons.line, buttons.exit_column + 3}, "X", colours.highlight);
}

int run_print_exit_keys(PopupIo& io, const PopupArea& area, const PrintExitButtons& buttons) {
  platform::Console& console = io.screen.console();
  for (;;) {
    int key = console.keys().wait_for_key(platform::kForever);
    if (key == 255) {
      const std::optional<PopupCell> cell =
          area.cell_at(console.mouse().event_x(), console.mouse().event_y());
      // A click beside the buttons stays 0, matches nothing below, and the loop waits again.
      key = 0;
      if (cell && cell->line == buttons.line) {
        const int column = cell->column;
        // 9 and 8 are the label lengths: a print column of 5 accepts columns 5 to 13.
        if (column >= buttons.print_column && column < buttons.print_column + 9) key = 'P';
        if (column >= buttons.exit_column && column < buttons.exit_column + 8) key = 'X';
      }
    }
    if (key == kKeyEsc) return key;
    if (key == 'X' || key == 'x') return 'X';
    // Printing does not end the loop; only Esc and X do. Without a print_screen function P is
    // ignored.
    if ((key == 'P' || key == 'p') && io.print_screen) io.print_screen();
  }
}

}  // namespace qvr::output
