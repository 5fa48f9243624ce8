/*
 * Draws the bar on row 1 and runs its pull-downs as a nested, blocking event loop. run waits for
 * events and passes each one to handle, which turns a hot key or a click into a call of open; open
 * then reads events itself until there is a choice, a close or a move to another menu. Drawing and
 * mouse hits both rest on the title columns worked out in the constructor. Numbers are 1-based
 * outside and become vector indexes by subtracting one, so the private helpers that index directly
 * need a menu number already in range.
 */
#include "main/ui/menu_bar.h"

#include <algorithm>
#include <cctype>

#include "main/ui/canvas.h"
#include "platform/key_codes.h"

namespace qvr::ui {

namespace keys = platform::keys;
using platform::InputEvent;
using platform::InputKind;

namespace {

constexpr int kFirstTitleColumn = 3;
constexpr int kTitleGap = 3;  // from the end of one title to the start of the next
constexpr int kPullDownTop = 2;

// The cast to unsigned char comes first because toupper is undefined for negative values, which
// letters above 127 have where char is signed.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Gives 0 when the text has no hot letter. Callers compare it only with non-zero letters, so such
// a text never matches a key.
char hot_letter(const std::string& text, int position) {
  if (position < 1 || position > static_cast<int>(text.size())) return 0;
  return upper(text[static_cast<std::size_t>(position - 1)]);
}

}  // namespace

// Title columns are fixed here from the title lengths. "Locations" (9 letters) at column 3 puts
// the next title at 3 + 9 + 3 = 15.
MenuBar::MenuBar(Context& context, std::vector<Menu> menus)
    : context_(context), menus_(std::move(menus)) {
  int column = kFirstTitleColumn;
  for (const Menu& menu : menus_) {
    title_columns_.push_back(column);
    column += static_cast<int>(menu.title.size()) + kTitleGap;
  }
}

// Only stores the text; it appears at the next draw. A column of 0 or less keeps it hidden and not
// clickable.
void MenuBar::set_right_text(int column, std::string text) {
  right_column_ = column;
  right_text_ = std::move(text);
}

void MenuBar::set_item_enabled(int menu, int item, bool enabled) {
  if (menu < 1 || menu > static_cast<int>(menus_.size())) return;
  auto& items = menus_[static_cast<std::size_t>(menu - 1)].items;
  if (item < 1 || item > static_cast<int>(items.size())) return;
  items[static_cast<std::size_t>(item - 1)].enabled = enabled;
}

int MenuBar::title_column(int menu) const {
  if (menu < 1 || menu > static_cast<int>(menus_.size())) return 0;
  return title_columns_[static_cast<std::size_t>(menu - 1)];
}

// The menu number must be in range. For a title at column 3 with 8 items, the longest 22 letters,
// left is 2, right is 2 + 22 + 3 = 27 and the rows run from 2 to 11.
Rect MenuBar::pull_down_outline(int menu) const {
  const Menu& m = menus_[static_cast<std::size_t>(menu - 1)];
  int longest = 0;
  for (const MenuItem& item : m.items)
    longest = std::max(longest, static_cast<int>(item.text.size()));
  int left = title_column(menu) - 1;
  int right = left + longest + 3;  // frame, blank, text, blank, frame
  // Keep the frame and its shadow on the screen.
  if (right + 2 > 80) {
    // Both edges move by the same amount, so the width is kept: a right edge of 80 becomes 78 and
    // left drops by 2.
    left -= right + 2 - 80;
    right = 78;
  }
  // A menu too wide for the screen starts at column 1 and loses width instead.
  left = std::max(1, left);
  return {kPullDownTop, left, kPullDownTop + static_cast<int>(m.items.size()) + 1, right};
}

// Paints the title with one blank on each side. Row 1 is outside the pull-down's outline, so open
// calls this again to take the highlight off.
void MenuBar::draw_title(int menu, bool selected) {
  const Theme& t = context_.theme();
  const Menu& m = menus_[static_cast<std::size_t>(menu - 1)];
  Canvas canvas(context_.screen(), kWholeScreen);
  int column = title_column(menu);
  std::uint8_t body = selected ? t.menu_selected : t.menu_bar;
  canvas.put(1, column - 1, ' ', body);
  canvas.hot_text(1, column, m.title, m.hot_position, body,
                  selected ? t.menu_selected_hot : t.menu_bar_hot);
  canvas.put(1, column + static_cast<int>(m.title.size()), ' ', body);
}

void MenuBar::draw() {
  const Theme& t = context_.theme();
  Canvas canvas(context_.screen(), kWholeScreen);
  // The fill wipes the whole row, so it has to come before the titles and the right text.
  canvas.fill({1, 1, 1, 80}, ' ', t.menu_bar);
  for (int i = 1; i <= static_cast<int>(menus_.size()); ++i) draw_title(i, false);
  if (right_column_ > 0) canvas.text(1, right_column_, right_text_, t.menu_bar);
}

// Also called to move the highlight: the whole menu is painted again, with the body fill first and
// the frame and items over it.
void MenuBar::draw_pull_down(int menu, int selected_item) {
  const Theme& t = context_.theme();
  const Menu& m = menus_[static_cast<std::size_t>(menu - 1)];
  Rect outline = pull_down_outline(menu);
  Canvas canvas(context_.screen(), kWholeScreen);
  canvas.fill(outline, ' ', t.menu);
  canvas.frame(outline, FrameStyle::Single, t.menu);
  for (int i = 1; i <= static_cast<int>(m.items.size()); ++i) {
    const MenuItem& item = m.items[static_cast<std::size_t>(i - 1)];
    int row = outline.row1 + i;
    if (item.separator()) {
      // The tees replace the frame's side characters, joining the line to the frame.
      canvas.put(row, outline.column1, box::kTeeLeft, t.menu);
      canvas.fill({row, outline.column1 + 1, row, outline.column2 - 1}, box::kHorizontal, t.menu);
      canvas.put(row, outline.column2, box::kTeeRight, t.menu);
      continue;
    }
    bool selected = i == selected_item;
    std::uint8_t body = selected ? t.menu_selected : item.enabled ? t.menu : t.menu_disabled;
    // A disabled item's hot letter takes the body colour, so it does not stand out as a key that
    // works.
    std::uint8_t hot = !item.enabled ? body : selected ? t.menu_selected_hot : t.menu_hot;
    canvas.fill({row, outline.column1 + 1, row, outline.column2 - 1}, ' ', body);
    canvas.hot_text(row, outline.column1 + 2, item.text, item.hot_position, body, hot);
  }
  canvas.shadow(outline, t.shadow);
}

// Steps from `from`, which is itself tried last, wrapping at both ends; 0 means nothing can be
// selected. Starting at 0 with +1 finds the first usable item, and count + 1 with -1 the last. The
// limit of count tries ends the search when all items are separators or disabled.
int MenuBar::first_selectable(int menu, int from, int step) const {
  const auto& items = menus_[static_cast<std::size_t>(menu - 1)].items;
  int count = static_cast<int>(items.size());
  int index = from;
  for (int tries = 0; tries < count; ++tries) {
    index += step;
    if (index < 1) index = count;
    if (index > count) index = 1;
    const MenuItem& item = items[static_cast<std::size_t>(index - 1)];
    if (!item.separator() && item.enabled) return index;
  }
  return 0;
}

int MenuBar::menu_for_alt(int key) const {
  char letter = keys::letter_of_alt(key);
  if (letter == 0) return 0;
  for (int i = 1; i <= static_cast<int>(menus_.size()); ++i) {
    const Menu& m = menus_[static_cast<std::size_t>(i - 1)];
    // With two titles sharing a hot letter, the earlier menu wins.
    if (hot_letter(m.title, m.hot_position) == letter) return i;
  }
  return 0;
}

bool MenuBar::on_right_text(int row, int column) const {
  return row == 1 && right_column_ > 0 && column >= right_column_ &&
         column < right_column_ + static_cast<int>(right_text_.size());
}

// The blanks beside a title count as part of it: a 6-letter title at column 27 answers to columns
// 26 to 33.
int MenuBar::menu_at(int row, int column) const {
  if (row != 1) return 0;
  for (int i = 1; i <= static_cast<int>(menus_.size()); ++i) {
    int c = title_column(i);
    int width = static_cast<int>(menus_[static_cast<std::size_t>(i - 1)].title.size());
    if (column >= c - 1 && column <= c + width) return i;
  }
  return 0;
}

std::optional<MenuChoice> MenuBar::open(int menu) {
  if (menu < 1 || menu > static_cast<int>(menus_.size())) return std::nullopt;
  int current = menu;
  // Each pass shows one menu; moving to a neighbour restores the screen and goes round again.
  for (;;) {
    const Menu& m = menus_[static_cast<std::size_t>(current - 1)];
    int count = static_cast<int>(m.items.size());
    Rect outline = pull_down_outline(current);
    // Must be taken before anything of the menu is drawn, and covers the shadow as well as the
    // frame.
    SavedArea saved(context_.screen(), with_shadow(outline));
    context_.screen().show_cursor(false);
    int selected = first_selectable(current, 0, +1);
    draw_title(current, true);
    draw_pull_down(current, selected);

    int next_menu = 0;  // another menu to open
    std::optional<MenuChoice> choice;
    bool close = false;
    auto choose = [&](int item) {
      // Enter passes 0 here when the menu has no selectable item; the menu then stays open.
      if (item < 1 || item > count) return;
      const MenuItem& it = m.items[static_cast<std::size_t>(item - 1)];
      if (it.separator() || !it.enabled) return;
      choice = MenuChoice{current, item};
    };
    auto choose_letter = [&](char letter) {
      for (int i = 1; i <= count && !choice; ++i) {
        const MenuItem& it = m.items[static_cast<std::size_t>(i - 1)];
        if (!it.separator() && it.enabled &&
            hot_letter(it.text, it.hot_position) == upper(letter)) {
          choose(i);
        }
      }
    };

    while (!choice && !close && next_menu == 0) {
      std::optional<InputEvent> event = context_.wait_event();
      if (!event) continue;
      int before = selected;
      switch (event->kind) {
        case InputKind::Quit:
        case InputKind::RightPress:
          close = true;
          break;
        case InputKind::Key: {
          int key = event->key;
          if (context_.handle_help_key(key)) break;
          if (key == keys::kEsc || key == keys::kF10) {
            close = true;
          } else if (key == keys::kLeft || key == keys::kRight) {
            int n = static_cast<int>(menus_.size());
            // With 6 menus, Left from 1 gives (0 + 5) % 6 + 1 = 6, and Right from 6 gives (5 + 1)
            // % 6 + 1 = 1.
            next_menu = (current - 1 + (key == keys::kLeft ? n - 1 : 1)) % n + 1;
            // A single menu wraps to itself and simply stays open.
            if (next_menu == current) next_menu = 0;
          } else if (key == keys::kUp || key == keys::kDown) {
            selected = first_selectable(current, selected, key == keys::kUp ? -1 : +1);
          } else if (key == keys::kHome) {
            selected = first_selectable(current, 0, +1);
          } else if (key == keys::kEnd) {
            selected = first_selectable(current, count + 1, -1);
          } else if (key == keys::kEnter) {
            choose(selected);
          } else if (int other = menu_for_alt(key); other != 0 && other != current) {
            // Other titles come before this menu's items: with "Events" open, Alt+D goes to
            // "Disk", while a plain D chooses "View By Date And Time".
            next_menu = other;
          } else if (char letter = keys::letter_of_alt(key); letter != 0) {
            choose_letter(letter);
          } else if (key >= 33 && key <= 126) {
            choose_letter(static_cast<char>(key));
          }
          break;
        }
        case InputKind::LeftPress:
        case InputKind::MouseMove: {
          int r = event->text_row();
          int c = event->text_column();
          bool in_items =
              r > outline.row1 && r < outline.row2 && c > outline.column1 && c < outline.column2;
          if (event->kind == InputKind::MouseMove) {
            // Starting one row above the pointer, the search returns the pointer's own row only if
            // that item can be selected, so the highlight skips separators and disabled items.
            if (in_items &&
                first_selectable(current, r - outline.row1 - 1, +1) == r - outline.row1) {
              selected = r - outline.row1;
            }
            break;
          }
          if (in_items) {
            choose(r - outline.row1);
          } else if (int other = menu_at(r, c); other != 0) {
            if (other == current)
              close = true;
            else
              next_menu = other;
          } else if (!outline.contains(r, c)) {
            // A click on the frame itself gets past all these tests and leaves the menu open.
            close = true;
            if (on_right_text(r, c)) {
              // The menu is removed before the help hook runs, and this early return bypasses the
              // clean-up after the loop.
              saved.restore();
              draw_title(current, false);
              context_.show_help();
              return std::nullopt;
            }
          }
          break;
        }
        case InputKind::LeftRelease:
          break;
      }
      if (selected != before && !choice) draw_pull_down(current, selected);
    }
    // Restoring before the next pass matters: otherwise the next SavedArea could store parts of
    // this menu as background.
    saved.restore();
    draw_title(current, false);
    if (choice || close) return choice;
    current = next_menu;
  }
}

// An empty result covers both an event the bar did not use and a menu closed without a choice.
std::optional<MenuChoice> MenuBar::handle(const InputEvent& event) {
  if (event.kind == InputKind::Key) {
    if (context_.handle_help_key(event.key)) return std::nullopt;
    if (event.key == keys::kF10) return open(1);
    if (int menu = menu_for_alt(event.key); menu != 0) return open(menu);
    return std::nullopt;
  }
  if (event.kind == InputKind::LeftPress) {
    int r = event.text_row();
    int c = event.text_column();
    if (on_right_text(r, c)) {
      context_.show_help();
      return std::nullopt;
    }
    if (int menu = menu_at(r, c); menu != 0) return open(menu);
  }
  return std::nullopt;
}

// A negative timeout sets no limit.
std::optional<MenuChoice> MenuBar::run(double timeout_seconds) {
  double start = context_.now_seconds();
  for (;;) {
    if (context_.quit_requested()) return std::nullopt;
    double remaining = kWaitForever;
    if (timeout_seconds >= 0) {
      // Measured from the start, so ignored keys do not extend the wait: with a limit of 10
      // seconds, a key at 4 leaves 6. An open menu is not cut short; the limit is checked after it
      // closes.
      remaining = timeout_seconds - (context_.now_seconds() - start);
      if (remaining < 0) return std::nullopt;
    }
    std::optional<InputEvent> event = context_.wait_event(remaining);
    if (!event) {
      if (timeout_seconds >= 0) return std::nullopt;
      continue;
    }
    if (event->kind == InputKind::Quit) return std::nullopt;
    if (std::optional<MenuChoice> choice = handle(*event)) return choice;
    // A menu closed by Quit leaves the bar too.
    if (context_.quit_requested()) return std::nullopt;
  }
}

}  // namespace qvr::ui
