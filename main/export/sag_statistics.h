// Statistics of a location's voltage sags: the magnitude x duration table and the SARFI
// counts.
//
// Table: rows of residual voltage 90-80, 80-70, ... 10-0 % of the nominal (a row holds
// residuals from its lower bound up to, not including, its upper one: 80 % is in 90-80), columns
// of duration 10-20 ms, 20-100 ms, 0.1-0.5 s, 0.5-1 s, 1-3 s, 3-20 s, 20-60 s and over 60 s
// (a column holds durations from its lower bound up to, not including, its upper one). Sags
// (interruptions included) of every voltage channel are counted, each channel's on its own;
// sags with a residual of 90 % or more and sags without a magnitude are counted apart.
// SARFI-90, -70 and -50 count the sags and interruptions below 90, 70 and 50 %; SARFI-ITIC the
// ones below the lower ITIC boundary.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "main/export/disturbance.h"

namespace qvr::exports {

inline constexpr int kResidualRows = 9;  // 90-80 ... 10-0
inline constexpr int kDurationColumns = 8;

// "90-80 %", ... "10-0 %".
std::string residual_row_label(int row);
// "10-20 ms", ... "> 60 s".
std::string duration_column_label(int column);

// The row of a residual (0 for 90-80 %), -1 at 90 % or more; the column of a duration in
// seconds (0 for 10-20 ms), -1 below 10 ms. A residual is placed as it is shown, to the tenth.
int residual_row(double percent);
int duration_column(double seconds);

struct SarfiCounts {
  int sarfi90 = 0, sarfi70 = 0, sarfi50 = 0, sarfi_itic = 0;
  bool operator==(const SarfiCounts&) const = default;
};

struct SagStatistics {
  std::array<std::array<int, kDurationColumns>, kResidualRows> table{};
  int shallow = 0;          // residual 90 % or more (below the LOW limit, near the nominal)
  int without_nominal = 0;  // no magnitude known
  // Per channel A-D; only voltage channels count.
  std::array<SarfiCounts, 4> sarfi{};
  SarfiCounts all;  // the channels together
};

SagStatistics sag_statistics(const std::vector<Disturbance>& disturbances);

}  // namespace qvr::exports
