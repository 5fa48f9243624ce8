// The 80 x 25 text screen: a character and an attribute byte per cell.
//
// Rows and columns are 1-based (row 1 is the top line, column 1 the left edge), as the
// screens of the program name them. Writes outside the screen are clipped, never faults.
// The attribute byte is the PC's: foreground colour in bits 0-3, background in bits 4-6,
// bit 7 blink (shown as a bright background, as the program never blinks).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvr::platform {

inline constexpr int kTextRows = 25;
inline constexpr int kTextColumns = 80;

struct TextCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  bool operator==(const TextCell&) const = default;
};

inline constexpr std::uint8_t make_attribute(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x0F) << 4));
}

class TextBuffer {
 public:
  TextBuffer() { clear(0x07); }

  static bool inside(int row, int column) {
    return row >= 1 && row <= kTextRows && column >= 1 && column <= kTextColumns;
  }

  TextCell cell(int row, int column) const {
    return inside(row, column) ? cells_[index(row, column)] : TextCell{};
  }
  void set_cell(int row, int column, TextCell value) {
    if (inside(row, column)) {
      cells_[index(row, column)] = value;
      ++generation_;
    }
  }
  // Writes text from (row, column) to the right, clipped at column 80.
  void write(int row, int column, std::string_view text, std::uint8_t attribute);
  // Fills a rectangle (inclusive corners) with one character and attribute.
  void fill(int row1, int column1, int row2, int column2, std::uint8_t character,
            std::uint8_t attribute);
  void clear(std::uint8_t attribute);

  // The characters of one row, 80 of them.
  std::string row_text(int row) const;
  // The whole screen as 25 lines of 80 characters separated by '\n'.
  std::string dump() const;

  // Text cursor: position and visibility.
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  bool cursor_visible() const { return cursor_visible_; }
  void set_cursor(int row, int column) {
    cursor_row_ = row;
    cursor_column_ = column;
    ++generation_;
  }
  void show_cursor(bool visible) {
    cursor_visible_ = visible;
    ++generation_;
  }

  // Increases on every change; presenters redraw only when it moved.
  std::uint64_t generation() const { return generation_; }

 private:
  static int index(int row, int column) { return (row - 1) * kTextColumns + (column - 1); }
  std::array<TextCell, kTextRows * kTextColumns> cells_{};
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  bool cursor_visible_ = false;
  std::uint64_t generation_ = 0;
};

}  // namespace qvr::platform
