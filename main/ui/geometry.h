// Screen rectangles, in the 1-based rows and columns of the 80 x 25 text screen.
#pragma once

#include <algorithm>

namespace qvr::ui {

// Rows row1 to row2 and columns column1 to column2, both inclusive.
struct Rect {
  int row1 = 1;
  int column1 = 1;
  int row2 = 1;
  int column2 = 1;

  int height() const { return row2 - row1 + 1; }
  int width() const { return column2 - column1 + 1; }
  bool empty() const { return row2 < row1 || column2 < column1; }
  bool contains(int row, int column) const {
    return row >= row1 && row <= row2 && column >= column1 && column <= column2;
  }
  Rect grown(int cells) const {
    return {row1 - cells, column1 - cells, row2 + cells, column2 + cells};
  }
  Rect intersected(const Rect& other) const {
    return {std::max(row1, other.row1), std::max(column1, other.column1),
            std::min(row2, other.row2), std::min(column2, other.column2)};
  }
  bool operator==(const Rect&) const = default;
};

inline constexpr Rect kWholeScreen{1, 1, 25, 80};

// A rectangle of the given size centred on the screen.
inline Rect centred_rect(int height, int width) {
  int row1 = (25 - height) / 2 + 1;
  int column1 = (80 - width) / 2 + 1;
  return {row1, column1, row1 + height - 1, column1 + width - 1};
}

}  // namespace qvr::ui
