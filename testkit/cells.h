// The cell matchers of screen tests. Rows and columns count from 1, as the screens do; a run
// of cells is given by its first column and its length.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/display_adapter.h"
#include "platform/pixel_rect.h"
#include "platform/text_buffer.h"

namespace qvr::testkit {

// The characters of count cells of a text screen row from column (fewer at the row's end).
std::string cells(const platform::TextBuffer& screen, int row, int column, int count);

// Whether the graphics screen shows text from (row, column) in foreground on background,
// pixel for pixel as the painter draws it; a failure names the first cell that differs.
::testing::AssertionResult cells_show(const platform::DisplayAdapter& screen, int row, int column,
                                      std::string_view text, int foreground, int background = 0);

// The same for text whose first cell has its top left corner at a pixel (the popups' grids
// lie off the screen's cell grid).
::testing::AssertionResult shows_at(const platform::DisplayAdapter& screen,
                                    platform::PixelPoint corner, std::string_view text,
                                    int foreground, int background = 0);

}  // namespace qvr::testkit
