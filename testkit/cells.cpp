#include "testkit/cells.h"

#include "platform/painter.h"

namespace qvr::testkit {

std::string cells(const platform::TextBuffer& screen, int row, int column, int count) {
  const std::string text = screen.row_text(row);
  const auto first = static_cast<std::size_t>(column - 1);
  if (column < 1 || count < 0 || first >= text.size()) return {};
  return text.substr(first, static_cast<std::size_t>(count));
}

::testing::AssertionResult shows_cells(const platform::DisplayAdapter& screen, int row, int column,
                                       std::string_view text, int foreground, int background) {
  platform::DisplayAdapter expected;
  expected.set_mode(platform::VideoMode::Graphics);
  platform::Painter(expected).text(row, column, text, foreground, background);
  const int top = (row - 1) * platform::kCellHeight;
  const int left = (column - 1) * platform::kCellWidth;
  const int right = left + static_cast<int>(text.size()) * platform::kCellWidth;
  for (int y = top; y < top + platform::kCellHeight; ++y) {
    for (int x = left; x < right; ++x) {
      if (screen.pixel(x, y) != expected.pixel(x, y)) {
        return ::testing::AssertionFailure()
               << "\"" << text << "\" at row " << row << ", column " << column
               << " differs in cell " << (x / platform::kCellWidth + 1) << " (pixel " << x << ", "
               << y << ": colour " << int{screen.pixel(x, y)} << ", not "
               << int{expected.pixel(x, y)} << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace qvr::testkit
