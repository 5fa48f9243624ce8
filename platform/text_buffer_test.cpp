/*
 * Checks the 1-based coordinates, the clipping at the edges and the text dump of TextBuffer.
 */
#include "platform/text_buffer.h"

#include <gtest/gtest.h>

namespace qvr::platform {
namespace {

TEST(TextBuffer, WritesAreOneBasedAndClipped) {
  TextBuffer screen;
  // H, e and l land in columns 78 to 80 and p is dropped; the attribute is 15 | (1 << 4) = 0x1F.
  screen.write(1, 78, "Help", make_attribute(15, 1));
  EXPECT_EQ(screen.cell(1, 78).character, 'H');
  EXPECT_EQ(screen.cell(1, 80).character, 'l');
  EXPECT_EQ(screen.cell(1, 80).attribute, 0x1F);
  screen.write(26, 1, "x", 7);  // below the screen: ignored
  screen.write(0, 1, "x", 7);
  // Row 26 must not be clamped onto row 25.
  EXPECT_EQ(screen.row_text(25), std::string(80, ' '));
  EXPECT_EQ(screen.cell(0, 0), TextCell{});
}

TEST(TextBuffer, FillAndDump) {
  TextBuffer screen;
  screen.fill(2, 3, 3, 4, '#', 0x70);
  std::string dump = screen.dump();
  // 25 rows of 80 characters plus 24 separators: 2024.
  EXPECT_EQ(dump.size(), 25u * 81u - 1u);
  EXPECT_EQ(screen.row_text(2).substr(0, 5), "  ## ");
  EXPECT_EQ(screen.cell(3, 4).attribute, 0x70);
}

}  // namespace
}  // namespace qvr::platform
