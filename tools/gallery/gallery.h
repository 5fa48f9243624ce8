// The gallery: a menu bar over a shaded desktop whose items open each kind of dialog, alert
// and list of the toolkit, switch between the colour and the monochrome set, and show a
// graphics test picture.
#pragma once

#include "main/ui/context.h"
#include "platform/display_adapter.h"

namespace qvr::gallery {

// Runs until "Exit" / "Yes: Confirm" or Quit.
void run_gallery(ui::Context& ui, platform::DisplayAdapter& display);

// Draws the graphics test picture: the 16 colours, line styles, boxes, text in the cell grid.
void draw_test_picture(platform::DisplayAdapter& display);

}  // namespace qvr::gallery
