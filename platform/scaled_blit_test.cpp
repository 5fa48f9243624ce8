/*
 * Checks the change search and the scaling tables with small, hand-computed cases: scattered
 * differences, an exact doubling at an offset, and a halving that drops rows.
 */
#include "platform/scaled_blit.h"

#include <gtest/gtest.h>

namespace qvr::platform {
namespace {

constexpr std::size_t kPixels = 640 * 350;

TEST(ChangedRect, BoundsEveryDifferenceAndNothingElse) {
  std::vector<std::uint32_t> a(kPixels, 0), b(kPixels, 0);
  EXPECT_FALSE(changed_rect(a, b));
  b[3 * 640 + 600] = 1;    // row 3, column 600
  b[20 * 640 + 7] = 2;     // row 20, column 7
  b[349 * 640 + 639] = 3;  // the last pixel
  // The left edge comes from row 20, the top from row 3, and the other two from the last pixel.
  EXPECT_EQ(changed_rect(a, b), (PixelRect{7, 3, 639, 349}));
}

TEST(ScaledBlit, WholeMultipleCopiesEachPixelIntoItsBlock) {
  const ScaledBlit blit(Viewport{10, 5, 1280, 700});
  std::vector<std::uint32_t> frame(kPixels, 0);
  frame[2 * 640 + 1] = 0xABCDEF;
  const int pitch = 1300;
  // The fill value 7 shows which pixels were left alone.
  std::vector<std::uint32_t> target(static_cast<std::size_t>(pitch) * 710, 7);
  const auto written = blit.copy(frame, PixelRect{1, 2, 1, 2}, target.data(), pitch,
                                 [](std::uint32_t c) { return c; });
  ASSERT_TRUE(written);
  // Source column 1 covers viewport columns 2 and 3, plus offset 10; row 2 covers rows 4 and 5,
  // plus offset 5.
  EXPECT_EQ(*written, (PixelRect{12, 9, 13, 10}));
  for (int y = 9; y <= 10; ++y)
    for (int x = 12; x <= 13; ++x)
      EXPECT_EQ(target[static_cast<std::size_t>(y * pitch + x)], 0xABCDEFu);
  EXPECT_EQ(target[static_cast<std::size_t>(9 * pitch + 14)], 7u);  // outside: untouched
}

TEST(ScaledBlit, ShrunkPictureMayShowNothingOfAThinChange) {
  // At half size only every other screen row is shown; a change on a skipped row shows nothing.
  const ScaledBlit blit(Viewport{0, 0, 320, 175});
  const auto even = blit.target_of(PixelRect{0, 0, 639, 0});
  const auto odd = blit.target_of(PixelRect{0, 1, 639, 1});
  // Exactly one of the two rows may be shown, and the test does not fix which.
  EXPECT_NE(even.has_value(), odd.has_value());
  EXPECT_TRUE(blit.target_of(PixelRect{0, 0, 639, 349}));
  EXPECT_EQ(*blit.target_of(PixelRect{0, 0, 639, 349}), (PixelRect{0, 0, 319, 174}));
}

}  // namespace
}  // namespace qvr::platform
