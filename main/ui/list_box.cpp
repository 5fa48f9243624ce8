/*
 * Draws a framed list and moves a selection through it. Lines count from 1; selected_ is 0 just
 * when the list is empty, and first_shown_ is the line at the top of the view. Movement keys and
 * clicks on a line go through select, which clamps and then scrolls the view after the selection.
 * The arrows on the frame work the other way round: they move the view and pull the selection
 * along.
 */
#include "main/ui/list_box.h"

#include <algorithm>

#include "main/ui/window.h"
#include "platform/key_codes.h"

namespace qvr::ui {

namespace keys = platform::keys;

ListBox::ListBox(Window& window, int line, int column, int height, int width,
                 std::vector<std::string> items, std::string_view title)
    : Control(window),
      line_(line),
      column_(column),
      height_(std::max(3, height)),
      width_(std::max(3, width)),
      title_(title) {
  set_items(std::move(items));
}

void ListBox::set_items(std::vector<std::string> items) {
  items_ = std::move(items);
  first_shown_ = 1;
  selected_ = items_.empty() ? 0 : 1;
}

void ListBox::select(int k) {
  if (items_.empty()) return;
  selected_ = std::clamp(k, 1, size());
  scroll_to_selected();
}

void ListBox::scroll_to_selected() {
  int visible = visible_lines();
  if (selected_ < first_shown_) first_shown_ = selected_;
  if (selected_ >= first_shown_ + visible) first_shown_ = selected_ - visible + 1;
  // The view stops at the last full page: 10 items on 4 lines give a top of at most 7. The inner
  // max keeps the upper bound at 1 when the items do not fill the view.
  first_shown_ = std::clamp(first_shown_, 1, std::max(1, size() - visible + 1));
}

void ListBox::draw(bool focused) {
  const WindowColours& c = window_.colours();
  Canvas& canvas = window_.canvas();
  Rect outline{window_.row(line_), window_.column(column_), window_.row(line_) + height_ - 1,
               window_.column(column_) + width_ - 1};
  std::string heading = title_.empty() ? std::string() : " " + title_ + " ";
  canvas.frame(outline, FrameStyle::Single, c.box, heading, 0, c.title);
  int inner = width_ - 2;
  for (int i = 0; i < visible_lines(); ++i) {
    int k = first_shown_ + i;
    std::string line(static_cast<std::size_t>(inner), ' ');
    if (k <= size()) {
      // One blank before the text keeps it off the frame; the text is cut one cell before
      // the frame for the same reason.
      std::string_view item = items_[static_cast<std::size_t>(k - 1)];
      // With 10 inner cells 8 characters fit. With a single inner cell room is 0, and position 1
      // is then the end of the line, which replace still accepts.
      std::size_t room = line.size() >= 2 ? line.size() - 2 : 0;
      std::string_view shown = item.substr(0, room);
      line.replace(1, shown.size(), shown);
    }
    std::uint8_t attribute = c.list;
    if (k == selected_) attribute = focused ? c.list_selected : c.list_marked;
    canvas.text(outline.row1 + 1 + i, outline.column1 + 1, line, attribute);
  }
  if (first_shown_ > 1) canvas.put(outline.row1 + 1, outline.column2, box::kArrowUp, c.box);
  if (first_shown_ + visible_lines() <= size()) {
    canvas.put(outline.row2 - 1, outline.column2, box::kArrowDown, c.box);
  }
}

Reaction ListBox::key(int code) {
  if (items_.empty()) return Reaction::ignored();
  int page = std::max(1, visible_lines() - 1);
  switch (code) {
    case keys::kEnter:
      return Reaction::activate();
    case keys::kUp:
      select(selected_ - 1);
      break;
    case keys::kDown:
      select(selected_ + 1);
      break;
    case keys::kPageUp:
      select(selected_ - page);
      break;
    case keys::kPageDown:
      select(selected_ + page);
      break;
    case keys::kHome:
      select(1);
      break;
    case keys::kEnd:
      select(size());
      break;
    default:
      return Reaction::ignored();
  }
  return Reaction::handled();
}

bool ListBox::hit(int row, int column) const {
  int top = window_.row(line_);
  int left = window_.column(column_);
  return row >= top && row < top + height_ && column >= left && column < left + width_;
}

Reaction ListBox::click(int row, int column, bool double_click) {
  if (items_.empty()) return Reaction::handled();
  int top = window_.row(line_);
  int right = window_.column(column_) + width_ - 1;
  int index = row - top - 1;  // 0-based visible line
  if (column == right) {
    // The arrows on the frame scroll by a line.
    if (index == 0 && first_shown_ > 1) {
      --first_shown_;
      // A selection that drops off the bottom edge moves up to the last visible line: with 4
      // lines, going from top 5 to 4 moves selection 8 to 7.
      selected_ = std::min(selected_, first_shown_ + visible_lines() - 1);
    } else if (index == visible_lines() - 1 && first_shown_ + visible_lines() <= size()) {
      ++first_shown_;
      selected_ = std::max(selected_, first_shown_);
    }
    return Reaction::handled();
  }
  if (index < 0 || index >= visible_lines()) return Reaction::handled();
  int k = first_shown_ + index;
  if (k > size()) return Reaction::handled();
  // Compared before select changes selected_: a double click picks a line only if it was already
  // selected, normally by the first press.
  bool same = k == selected_;
  select(k);
  return double_click && same ? Reaction::activate() : Reaction::handled();
}

std::optional<CursorSpot> ListBox::cursor() const {
  if (selected_ == 0) return std::nullopt;
  return CursorSpot{window_.row(line_) + 1 + selected_ - first_shown_, window_.column(column_) + 1};
}

}  // namespace qvr::ui
