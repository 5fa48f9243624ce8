/*
 * Fills the cell grid and turns it back into plain text; write() and fill() store through
 * set_cell(), which drops cells off the screen and advances the generation for each one stored.
 */
#include "platform/text_buffer.h"

namespace qvr::platform {

void TextBuffer::write(int row, int column, std::string_view text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    int c = column + static_cast<int>(i);
    // Only the right edge ends the loop: text starting at column 0 loses its first character and
    // shows the rest.
    if (c > kTextColumns) break;
    set_cell(row, c, TextCell{static_cast<std::uint8_t>(text[i]), attribute});
  }
}

void TextBuffer::fill(int row1, int column1, int row2, int column2, std::uint8_t character,
                      std::uint8_t attribute) {
  for (int r = row1; r <= row2; ++r) {
    for (int c = column1; c <= column2; ++c) set_cell(r, c, TextCell{character, attribute});
  }
}

void TextBuffer::clear(std::uint8_t attribute) {
  cells_.fill(TextCell{' ', attribute});
  // Storing directly bypasses set_cell(), so the generation is advanced here, once for the whole
  // screen.
  ++generation_;
}

std::string TextBuffer::row_text(int row) const {
  std::string line(kTextColumns, ' ');
  for (int c = 1; c <= kTextColumns; ++c) line[c - 1] = static_cast<char>(cell(row, c).character);
  return line;
}

std::string TextBuffer::dump() const {
  std::string out;
  for (int r = 1; r <= kTextRows; ++r) {
    out += row_text(r);
    if (r < kTextRows) out += '\n';
  }
  return out;
}

}  // namespace qvr::platform
