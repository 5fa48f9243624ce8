/*
 * Finds which part of a frame changed and where it lands in a scaled picture. The constructor
 * computes one source index for each viewport column and row; target_of searches these ascending
 * tables backwards, from a source rectangle to the target pixels that show it.
 */
#include "platform/scaled_blit.h"

#include <algorithm>

namespace qvr::platform {

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 350;

// Source index of each of count target positions spread over source_count sources.
std::vector<int> source_table(int count, int source_count) {
  // A negative size counts as zero and gives an empty table, in which no target is ever found.
  std::vector<int> table(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    // The source pixel under the centre of target pixel i.
    const long long centre = (2LL * i + 1) * source_count / (2LL * count);
    // Doubling 640 columns gives 0, 0, 1, 1 and so on; halving them gives 1, 3, 5, so even columns
    // are not shown.
    table[static_cast<std::size_t>(i)] =
        static_cast<int>(std::min<long long>(centre, source_count - 1));
  }
  return table;
}

// First and last index of the ascending table whose value lies in lo..hi.
std::optional<std::pair<int, int>> index_range(const std::vector<int>& table, int lo, int hi) {
  const auto first = std::lower_bound(table.begin(), table.end(), lo);
  const auto last = std::upper_bound(table.begin(), table.end(), hi);
  // In a table 1, 3, 5 the range 2..2 has both bounds at index 1: nothing shows it.
  if (first >= last) return std::nullopt;
  return std::pair{static_cast<int>(first - table.begin()),
                   static_cast<int>(last - table.begin()) - 1};
}
}  // namespace

std::optional<PixelRect> changed_rect(std::span<const std::uint32_t> before,
                                      std::span<const std::uint32_t> after) {
  std::optional<PixelRect> rect;
  for (int y = 0; y < kHeight; ++y) {
    const std::uint32_t* a = before.data() + static_cast<std::size_t>(y) * kWidth;
    const std::uint32_t* b = after.data() + static_cast<std::size_t>(y) * kWidth;
    // Equal rows must be skipped here, since the scans below stop only at a difference.
    if (std::equal(a, a + kWidth, b)) continue;
    int x0 = 0;
    while (a[x0] == b[x0]) ++x0;
    int x1 = kWidth - 1;
    while (a[x1] == b[x1]) --x1;
    if (!rect) {
      rect = PixelRect{x0, y, x1, y};
    } else {
      rect->left = std::min(rect->left, x0);
      rect->right = std::max(rect->right, x1);
      // Rows come in rising order, so the top stays at the first changed row and the latest one is
      // the bottom.
      rect->bottom = y;
    }
  }
  return rect;
}

ScaledBlit::ScaledBlit(Viewport viewport)
    : viewport_(viewport),
      column_source_(source_table(viewport.width, kWidth)),
      row_source_(source_table(viewport.height, kHeight)) {}

std::optional<PixelRect> ScaledBlit::target_of(const PixelRect& source) const {
  const auto columns = index_range(column_source_, source.left, source.right);
  const auto rows = index_range(row_source_, source.top, source.bottom);
  if (!columns || !rows) return std::nullopt;
  // Relative to the viewport's corner; copy adds the offset.
  return PixelRect{columns->first, rows->first, columns->second, rows->second};
}

}  // namespace qvr::platform
