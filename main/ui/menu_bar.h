// The menu bar on screen row 1 with its pull-down menus.
//
// Menus and their items are numbered from 1 in the order given; a separator ("-") takes an
// item number too, so the numbers match the program's tables. Each title and item has a
// hot letter, given as its 1-based position in the text (0: none), shown highlighted.
//
// A pull-down opens with Alt + the title's hot letter, with F10 (the first menu) or with a
// click on its title. While open: Left and Right go to the neighbouring menu, Up and Down
// move between items (skipping separators and disabled items, wrapping round), Enter or an
// item's hot letter (with or without Alt) chooses, Alt + another title's hot letter opens
// that menu, Esc, F10 or a right click closes it, a click on an item chooses it and a click
// elsewhere closes the menu. A text at the right end of the bar (such as "Help = F1") acts
// as F1 when clicked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "main/ui/context.h"
#include "main/ui/geometry.h"
#include "platform/input_event.h"

namespace qvr::ui {

struct MenuItem {
  std::string text;      // "-" for a separator line
  int hot_position = 0;  // 1-based position of the hot letter in text; 0: none
  bool enabled = true;
  bool separator() const { return text == "-"; }
};

struct Menu {
  std::string title;
  int hot_position = 1;
  std::vector<MenuItem> items;
};

struct MenuChoice {
  int menu = 0;  // 1-based
  int item = 0;  // 1-based, separators counted
  bool operator==(const MenuChoice&) const = default;
};

class MenuBar {
 public:
  MenuBar(Context& context, std::vector<Menu> menus);

  // A text shown from `column` of row 1, e.g. (70, "Help = F1"); clicking it acts as F1.
  void set_right_text(int column, std::string text);
  void set_item_enabled(int menu, int item, bool enabled);
  const std::vector<Menu>& menus() const { return menus_; }

  // Draws row 1: the bar colours across the whole row, the titles and the right text.
  void draw();

  // Waits (ticking, through the Context) for the user to choose an item. Returns nothing
  // when timeout_seconds passed without a choice, or on Quit (Context::quit_requested).
  // F1 or a click on the right text calls the help hook; other keys are ignored.
  std::optional<MenuChoice> run(double timeout_seconds = kWaitForever);
  // One event of the caller's own loop: opens a pull-down when the event asks for one and
  // runs it until a choice or close.
  std::optional<MenuChoice> handle(const platform::InputEvent& event);
  // Opens menu (1-based) and runs it until a choice or close.
  std::optional<MenuChoice> open(int menu);

  // Screen column of a title's first letter (1-based menu), and the outline of its
  // pull-down frame.
  int title_column(int menu) const;
  Rect pull_down_outline(int menu) const;

 private:
  int menu_for_alt(int key) const;
  bool on_right_text(int row, int column) const;
  int menu_at(int row, int column) const;
  int first_selectable(int menu, int from, int step) const;
  void draw_title(int menu, bool selected);
  void draw_pull_down(int menu, int selected_item);

  Context& context_;
  std::vector<Menu> menus_;
  std::vector<int> title_columns_;
  int right_column_ = 0;
  std::string right_text_;
};

}  // namespace qvr::ui
