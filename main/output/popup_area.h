// The screen area under a popup: reserved and saved before the popup draws, its own text grid
// for the popup's lines, and put back when the popup closes.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "main/output/popups.h"
#include "platform/painter.h"

namespace qvr::output {

// A popup's text position: line and column counted from 1 inside its area.
struct PopupCell {
  int line = 0;
  int column = 0;
  bool operator==(const PopupCell&) const = default;
};

class PopupArea {
 public:
  // Reserves the memory to save the area and captures it. When that fails the popup cannot
  // be shown: a beep and the message on row 25 (the free memory, " free can not get " and the
  // bytes needed), or the GET error; ok() is then false and nothing else changed.
  PopupArea(PopupIo& io, platform::PixelRect area);
  // Puts the saved area back and the mouse pointer shape the screen had.
  ~PopupArea();
  PopupArea(const PopupArea&) = delete;
  PopupArea& operator=(const PopupArea&) = delete;

  bool ok() const { return saved_.has_value(); }
  const platform::PixelRect& area() const { return area_; }

  // Clears the area to the background and draws its frame.
  void clear();
  // Text at a popup line and column in a colour, on the background.
  void text(PopupCell cell, std::string_view characters, int colour);
  // The popup cell under a screen pixel; nullopt outside the area's text grid.
  std::optional<PopupCell> cell_at(int x, int y) const;
  // The screen pixel of a cell's top-left corner.
  platform::PixelPoint pixel_of(PopupCell cell) const;

 private:
  PopupIo& io_;
  platform::PixelRect area_;
  std::optional<platform::Image> saved_;
  int saved_pointer_shape_ = 0;
};

// A left click as the key of the popup line under the pointer: the table holds, for each
// line, the key it stands for (0: none). Clicks outside the area give 0.
int clicked_key(const PopupArea& area, int x, int y, std::span<const int> keys_by_line);

// The "[ Print ]" and "[ eXit ]" buttons of the read-only views, drawn on one popup line
// from the given columns, and their keys: "P" prints through io.print_screen, "X" or Esc
// leaves (the key is returned), a left click on a button acts as its letter.
struct PrintExitButtons {
  int line = 0;
  int print_column = 0;
  int exit_column = 0;
};
void draw_print_exit_buttons(PopupArea& area, const GraphicsColours& colours,
                             const PrintExitButtons& buttons);
int run_print_exit_keys(PopupIo& io, const PopupArea& area, const PrintExitButtons& buttons);

}  // namespace qvr::output
