/*
 * Draws characters and attributes into the text screen within a clip rectangle, and saves and
 * restores screen areas. Text and frames go through put(), which drops cells outside the clip;
 * fill() cuts its area once and shadow() tests each cell itself. A caller that will draw a
 * shadowed window saves with_shadow() of its outline first, draws, and restores at the end.
 * Overlapping saved areas must be restored in reverse order, or an older picture is overwritten by
 * a newer one.
 */
#include "main/ui/canvas.h"

namespace qvr::ui {

void Canvas::put(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  if (clip_.contains(row, column)) screen_.set_cell(row, column, {character, attribute});
}

void Canvas::text(int row, int column, std::string_view text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    put(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attribute);
  }
}

void Canvas::hot_text(int row, int column, std::string_view text, int hot_position,
                      std::uint8_t attribute, std::uint8_t hot_attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Positions count from 1, so 0 matches no character.
    bool hot = static_cast<int>(i) + 1 == hot_position;
    put(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]),
        hot ? hot_attribute : attribute);
  }
}

void Canvas::fill(const Rect& area, std::uint8_t character, std::uint8_t attribute) {
  Rect cut = area.intersected(clip_);
  for (int r = cut.row1; r <= cut.row2; ++r) {
    for (int c = cut.column1; c <= cut.column2; ++c) screen_.set_cell(r, c, {character, attribute});
  }
}

void Canvas::frame(const Rect& area, FrameStyle style, std::uint8_t attribute,
                   std::string_view title, int title_column, std::uint8_t title_attribute) {
  // A frame needs two rows and two columns for its four corners; smaller areas draw nothing, not
  // even the title.
  if (style == FrameStyle::None || area.height() < 2 || area.width() < 2) return;
  bool dbl = style == FrameStyle::Double;
  std::uint8_t h = dbl ? box::kDoubleHorizontal : box::kHorizontal;
  std::uint8_t v = dbl ? box::kDoubleVertical : box::kVertical;
  for (int c = area.column1 + 1; c < area.column2; ++c) {
    put(area.row1, c, h, attribute);
    put(area.row2, c, h, attribute);
  }
  for (int r = area.row1 + 1; r < area.row2; ++r) {
    put(r, area.column1, v, attribute);
    put(r, area.column2, v, attribute);
  }
  put(area.row1, area.column1, dbl ? box::kDoubleTopLeft : box::kTopLeft, attribute);
  put(area.row1, area.column2, dbl ? box::kDoubleTopRight : box::kTopRight, attribute);
  put(area.row2, area.column1, dbl ? box::kDoubleBottomLeft : box::kBottomLeft, attribute);
  put(area.row2, area.column2, dbl ? box::kDoubleBottomRight : box::kBottomRight, attribute);
  if (!title.empty()) {
    int width = static_cast<int>(title.size());
    // A 5-character title on a 20-wide area at column 10 starts at 10 + 15 / 2 = 17.
    int column = title_column > 0 ? title_column : area.column1 + (area.width() - width) / 2;
    // Attribute 0 means "as the frame", so black on black cannot be asked for.
    text(area.row1, column, title, title_attribute ? title_attribute : attribute);
  }
}

void Canvas::shadow(const Rect& area, std::uint8_t attribute) {
  auto darken = [&](int r, int c) {
    if (!clip_.contains(r, c)) return;
    platform::TextCell cell = screen_.cell(r, c);
    cell.attribute = attribute;
    screen_.set_cell(r, c, cell);
  };
  // For rows 5 to 8 and columns 10 to 20 this darkens rows 6 to 9 in columns 21 and 22, including
  // the corner; the loop below adds row 9, columns 12 to 20.
  for (int r = area.row1 + 1; r <= area.row2 + 1; ++r) {
    darken(r, area.column2 + 1);
    darken(r, area.column2 + 2);
  }
  for (int c = area.column1 + 2; c <= area.column2; ++c) darken(area.row2 + 1, c);
}

// Must reach as far as shadow() does, or restoring would leave shaded cells behind. The result may
// pass the screen edge; SavedArea cuts it.
Rect with_shadow(const Rect& area) {
  return {area.row1, area.column1, area.row2 + 1, area.column2 + 2};
}

SavedArea::SavedArea(platform::TextBuffer& screen, Rect area)
    : screen_(screen),
      area_(area.intersected(kWholeScreen)),
      cursor_row_(screen.cursor_row()),
      cursor_column_(screen.cursor_column()),
      cursor_visible_(screen.cursor_visible()) {
  // The cursor has been recorded by now, so restore() still resets it for an empty area.
  if (area_.empty()) return;
  cells_.reserve(static_cast<std::size_t>(area_.height() * area_.width()));
  for (int r = area_.row1; r <= area_.row2; ++r) {
    for (int c = area_.column1; c <= area_.column2; ++c) cells_.push_back(screen.cell(r, c));
  }
}

// Walks rows and columns in the constructor's order, which is what ties each stored cell to its
// place.
void SavedArea::restore() {
  std::size_t i = 0;
  if (!area_.empty()) {
    for (int r = area_.row1; r <= area_.row2; ++r) {
      for (int c = area_.column1; c <= area_.column2; ++c) screen_.set_cell(r, c, cells_[i++]);
    }
  }
  screen_.set_cursor(cursor_row_, cursor_column_);
  screen_.show_cursor(cursor_visible_);
}

}  // namespace qvr::ui
