// Scale Setup: the trend plots' choice between a scale fitted to the data and fixed limits.
//
// The popup covers x 135..350, y 35..150 of the screen: the title, the box "Fixed Limits"
// with its switch and the high and low limits (picture "######.#", the high limit on the
// popup's fourth line and the low one on its fifth, both from its 17th column) and the
// "OK (enter)" button. "F" switches fixed limits, "H" and "L" edit a limit while they are on
// (kept at least 0.1 apart), Enter or Esc closes; a left click on a line acts as its key.
#pragma once

#include "main/output/popups.h"

namespace qvr::output {

// The trend plots' scale settings; they live for the whole run.
struct PlotScaleValues {
  bool fixed_limits = false;
  float low_limit = 0.0f;
  float high_limit = 0.0f;
  bool operator==(const PlotScaleValues&) const = default;
};

// Edits the values as the user types and returns the closing key (Enter or Esc). The caller
// keeps a copy and puts it back after Esc. Without the memory to save the area it returns
// Esc without showing anything.
int scale_setup_popup(PopupIo& io, PlotScaleValues& values);

}  // namespace qvr::output
