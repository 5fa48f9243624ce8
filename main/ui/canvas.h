// Clipped drawing on the text screen: text, hot letters, frames, shadows, and saving and
// restoring the cells a window or a pull-down menu covers.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "main/ui/geometry.h"
#include "platform/text_buffer.h"

namespace qvr::ui {

enum class FrameStyle { None, Single, Double };

// Box-drawing characters of code page 437.
namespace box {
inline constexpr std::uint8_t kHorizontal = 0xC4, kVertical = 0xB3, kTopLeft = 0xDA,
                              kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9,
                              kTeeLeft = 0xC3, kTeeRight = 0xB4;
inline constexpr std::uint8_t kDoubleHorizontal = 0xCD, kDoubleVertical = 0xBA,
                              kDoubleTopLeft = 0xC9, kDoubleTopRight = 0xBB,
                              kDoubleBottomLeft = 0xC8, kDoubleBottomRight = 0xBC;
inline constexpr std::uint8_t kArrowUp = 0x18, kArrowDown = 0x19, kBullet = 0x07;
}  // namespace box

// Draws on a TextBuffer, never outside the clip rectangle (which itself is cut to the screen).
class Canvas {
 public:
  Canvas(platform::TextBuffer& screen, Rect clip)
      : screen_(screen), clip_(clip.intersected(kWholeScreen)) {}

  platform::TextBuffer& screen() { return screen_; }
  const Rect& clip() const { return clip_; }

  void put(int row, int column, std::uint8_t character, std::uint8_t attribute);
  void text(int row, int column, std::string_view text, std::uint8_t attribute);
  // Text whose character at the 1-based position hot_position (0: none) gets hot_attribute.
  void hot_text(int row, int column, std::string_view text, int hot_position,
                std::uint8_t attribute, std::uint8_t hot_attribute);
  void fill(const Rect& area, std::uint8_t character, std::uint8_t attribute);
  // A frame on the outline of area, with an optional title drawn over its top line at
  // title_column (0: centred).
  void frame(const Rect& area, FrameStyle style, std::uint8_t attribute,
             std::string_view title = {}, int title_column = 0, std::uint8_t title_attribute = 0);
  // Darkens the cells a window of outline `area` shades: two columns at its right, one row
  // below it, offset by one row and two columns. Characters stay, attributes change.
  void shadow(const Rect& area, std::uint8_t attribute);

 private:
  platform::TextBuffer& screen_;
  Rect clip_;
};

// The outline plus shadow of a shadowed area, the cells such a window touches.
Rect with_shadow(const Rect& area);

// The cells of a screen area, taken when a window opens and put back when it closes.
class SavedArea {
 public:
  SavedArea(platform::TextBuffer& screen, Rect area);
  void restore();

 private:
  platform::TextBuffer& screen_;
  Rect area_;
  std::vector<platform::TextCell> cells_;
  int cursor_row_;
  int cursor_column_;
  bool cursor_visible_;
};

}  // namespace qvr::ui
