// The "Fixed Limits" box that Screen Setup and Scale Setup both show: its switch, the high and
// low limits (picture "######.#") and the editing of a limit, and the key loop those popups run.
#pragma once

#include <functional>
#include <span>

#include "main/output/popup_area.h"

namespace qvr::output {

// Where the box stands in its popup: the switch line (the high and low limits follow on the
// next two lines, the bottom edge on the third), the column of its left edge and the column
// where the limits' values start.
struct FixedLimitsBox {
  int fixed_line = 0;
  int box_column = 0;
  int limit_column = 0;
  constexpr int high_line() const { return fixed_line + 1; }
  constexpr int low_line() const { return fixed_line + 2; }
};

// The box's frame, its texts and their hot letters "F", "H" and "L".
void draw_fixed_limits_frame(PopupArea& area, const GraphicsColours& colours,
                             const FixedLimitsBox& box);
// The switch mark and the two limits as they stand.
void draw_fixed_limits_fields(PopupArea& area, const GraphicsColours& colours,
                              const FixedLimitsBox& box, bool fixed_limits, float high_limit,
                              float low_limit);
// Lets the user type a new high limit (high) or low limit in its field; Esc keeps the old one.
// The typed value is kept at least 0.1 from the other limit.
void edit_fixed_limit(PopupIo& io, PopupArea& area, const FixedLimitsBox& box, bool high,
                      float& high_limit, float& low_limit);

// Waits for keys until handle returns a non-zero closing key, which is returned. A left click
// on a popup line acts as the key the table gives for that line; a request to quit closes with
// Esc.
int run_popup_keys(PopupIo& io, const PopupArea& area, std::span<const int> keys_by_line,
                   const std::function<int(int)>& handle);

}  // namespace qvr::output
