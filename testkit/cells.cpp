/*
 * Reads runs of characters from a text screen and checks text on a graphics screen. The graphics
 * matchers do not recognise characters: they draw the wanted text on a fresh display with the
 * painter and compare the pixels of its cells, so a wrong background fails as well as a wrong
 * letter. same_pixels() does the comparison for both, from a pixel corner.
 */
#include "testkit/cells.h"

#include "platform/painter.h"

namespace qvr::testkit {

std::string cells(const platform::TextBuffer& screen, int row, int column, int count) {
  const std::string text = screen.row_text(row);
  const auto first = static_cast<std::size_t>(column - 1);
  // For a column below 1 the subtraction above has wrapped to a huge number, and a start past the
  // end would make substr() throw; both end here with an empty text.
  if (column < 1 || count < 0 || first >= text.size()) return {};
  return text.substr(first, static_cast<std::size_t>(count));
}

namespace {

// Compares the cells of text drawn into expected with the screen, from the pixel corner on.
::testing::AssertionResult same_pixels(const platform::DisplayAdapter& screen,
                                       const platform::DisplayAdapter& expected,
                                       platform::PixelPoint corner, std::string_view text) {
  // One past the last pixel column; an empty text compares nothing and succeeds.
  const int right = corner.x + static_cast<int>(text.size()) * platform::kCellWidth;
  // The scan goes by pixel rows across the whole text, so the character reported is the one with
  // the topmost difference.
  for (int y = corner.y; y < corner.y + platform::kCellHeight; ++y) {
    for (int x = corner.x; x < right; ++x) {
      if (screen.pixel(x, y) != expected.pixel(x, y)) {
        return ::testing::AssertionFailure()
               << "\"" << text << "\" differs in its character "
               << (x - corner.x) / platform::kCellWidth + 1 << " (pixel " << x << ", " << y
               << ": colour " << int{screen.pixel(x, y)} << ", not " << int{expected.pixel(x, y)}
               << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult cells_show(const platform::DisplayAdapter& screen, int row, int column,
                                      std::string_view text, int foreground, int background) {
  platform::DisplayAdapter expected;
  expected.set_mode(platform::VideoMode::Graphics);
  platform::Painter(expected).text(row, column, text, foreground, background);
  // Cells count from 1 and pixels from 0: with cells of 8 x 14, row 2, column 3 starts at pixel
  // (16, 14).
  return same_pixels(screen, expected,
                     {(column - 1) * platform::kCellWidth, (row - 1) * platform::kCellHeight}, text)
         << " at row " << row << ", column " << column;
}

::testing::AssertionResult shows_at(const platform::DisplayAdapter& screen,
                                    platform::PixelPoint corner, std::string_view text,
                                    int foreground, int background) {
  platform::DisplayAdapter expected;
  expected.set_mode(platform::VideoMode::Graphics);
  platform::Painter(expected).text_at_pixel(corner, text, foreground, background);
  return same_pixels(screen, expected, corner, text);
}

}  // namespace qvr::testkit
