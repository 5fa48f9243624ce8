/*
 * Sorts voltage sags into a grid of residual against duration and counts them for the SARFI
 * indices. sag_statistics walks the list once: disturbances that are not sags are skipped, sags
 * without a magnitude are only tallied, and the others get a bin and are counted for their channel
 * and for the total. Residuals are rounded as shown before any comparison, so the bins agree with
 * the printed percentages.
 */
#include "main/export/sag_statistics.h"

#include <cmath>

namespace qvr::exports {

namespace {

// Column c runs from bound c up to bound c + 1, hence one bound more than there are columns.
constexpr std::array<double, kDurationColumns + 1> kColumnBounds = {0.01, 0.02, 0.1, 0.5,     1,
                                                                    3,    20,   60,  INFINITY};
constexpr std::array<const char*, kDurationColumns> kColumnLabels = {
    "10-20 ms", "20-100 ms", "0.1-0.5 s", "0.5-1 s", "1-3 s", "3-20 s", "20-60 s", "> 60 s"};

// The magnitude must be present. The limits are nested: 45 % raises the 90, 70 and 50 counts
// together.
void count(SarfiCounts& counts, const Disturbance& d) {
  const double m = shown_percent(*d.magnitude_percent);
  if (m < 90) ++counts.sarfi90;
  if (m < 70) ++counts.sarfi70;
  if (m < 50) ++counts.sarfi50;
  if (below_itic(d.judged_seconds(), m)) ++counts.sarfi_itic;
}

}  // namespace

std::string residual_row_label(int row) {
  return std::to_string(90 - 10 * row) + "-" + std::to_string(80 - 10 * row) + " %";
}

std::string duration_column_label(int column) {
  return kColumnLabels[static_cast<std::size_t>(column)];
}

int residual_row(double magnitude_percent) {
  const double percent = shown_percent(magnitude_percent);
  if (!(percent < 90)) return -1;
  if (percent < 0) return kResidualRows - 1;
  // 79.9 has 7 whole tens and lands in row 1; 9.9 has none and lands in row 8.
  const int row = 8 - static_cast<int>(std::floor(percent / 10));
  return row < 0 ? 0 : row;
}

int duration_column(double seconds) {
  for (int c = 0; c < kDurationColumns; ++c) {
    if (seconds < kColumnBounds[static_cast<std::size_t>(c) + 1]) {
      return seconds >= kColumnBounds[static_cast<std::size_t>(c)] ? c : -1;
    }
  }
  return kDurationColumns - 1;
}

SagStatistics sag_statistics(const std::vector<Disturbance>& disturbances) {
  SagStatistics stats;
  for (const Disturbance& d : disturbances) {
    if (!d.is_sag()) continue;
    if (!d.magnitude_percent) {
      ++stats.without_nominal;
      continue;
    }
    const int row = residual_row(*d.magnitude_percent);
    const int column = duration_column(d.judged_seconds());
    if (row < 0 || column < 0) {
      ++stats.shallow;
    } else {
      ++stats.table[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    // The index relies on the channel being one of 'A' to 'D'.
    count(stats.sarfi[static_cast<std::size_t>(d.channel - 'A')], d);
    count(stats.all, d);
  }
  return stats;
}

}  // namespace qvr::exports
