/*
 * Paints the shaded desktop on rows 2 to 24 and then, over it, a framed panel with three centred
 * lines, all into the text buffer it is given. Later writes cover earlier ones, so the order of
 * the calls matters.
 */
#include "main/shell/start_screen.h"

#include <string>
#include <string_view>

namespace qvr::shell {

namespace {

constexpr std::uint8_t kShade = 0xB1;  // the medium shade block of code page 437

void centred(platform::TextBuffer& screen, int row, std::string_view text, std::uint8_t attribute) {
  // Columns count from 1, hence the + 1. On an 80-column row the 29-character title gives 51 / 2 =
  // 25, so it starts in column 26.
  const int column = (platform::kTextColumns - static_cast<int>(text.size())) / 2 + 1;
  screen.write(row, column, text, attribute);
}

}  // namespace

void draw_start_screen(platform::TextBuffer& screen, const ui::Theme& theme) {
  screen.clear(0x07);
  screen.fill(2, 1, 24, platform::kTextColumns, kShade, theme.desktop);
  // The title panel: a dialog-coloured box with a double frame, centred on the desktop.
  constexpr int kTop = 9, kBottom = 15, kLeft = 16, kRight = 65;
  const ui::WindowColours& box = theme.dialog;
  screen.fill(kTop, kLeft, kBottom, kRight, ' ', box.body);
  screen.fill(kTop, kLeft, kTop, kRight, 0xCD, box.frame);
  screen.fill(kBottom, kLeft, kBottom, kRight, 0xCD, box.frame);
  screen.fill(kTop, kLeft, kBottom, kLeft, 0xBA, box.frame);
  screen.fill(kTop, kRight, kBottom, kRight, 0xBA, box.frame);
  // The corners come last because the edge fills above run through them.
  screen.set_cell(kTop, kLeft, {0xC9, box.frame});
  screen.set_cell(kTop, kRight, {0xBB, box.frame});
  screen.set_cell(kBottom, kLeft, {0xC8, box.frame});
  screen.set_cell(kBottom, kRight, {0xBC, box.frame});
  centred(screen, kTop + 2, kPackageTitle, box.title);
  centred(screen, kTop + 3, kPackageModels, box.body);
  centred(screen, kTop + 4, kMakerNotice, box.body);
}

}  // namespace qvr::shell
