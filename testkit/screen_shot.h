// Pictures of the screen for a person to look at when a screen test fails.
//
// save_shot() keeps a copy of the screen as it is; once the test has ended, the copies are
// written as PNG files below the build tree (and their paths printed) only when the test
// failed, and dropped when it passed, so a passing run writes no pictures.
#pragma once

#include <string>

#include "platform/display_adapter.h"

namespace qvr::testkit {

// name: the PNG file's name below the build tree, e.g. "harmonic_window.png".
void save_shot(const platform::DisplayAdapter& screen, const std::string& name);

}  // namespace qvr::testkit
