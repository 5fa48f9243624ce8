// Colour sets and the attributes the toolkit draws with.
//
// The program keeps a 16-entry colour table: in the colour set entry i is colour i; in the
// monochrome set (for black-and-white displays) entries 0 and 8 are black, 1 to 7 white and
// 9 to 15 bright white. The graphics screens look colours up through the table; the text
// screens use a Theme, one per set, so that a monochrome display never gets two colours
// that look alike next to each other.
#pragma once

#include <array>
#include <cstdint>

namespace qvr::ui {

enum class ColourSet { Colour, Monochrome };

class ColourTable {
 public:
  static ColourTable for_set(ColourSet set);

  ColourSet set() const { return set_; }
  bool monochrome() const { return set_ == ColourSet::Monochrome; }
  // The colour of entry 0 to 15; other entries are taken modulo 16.
  int operator[](int entry) const { return entries_[static_cast<std::size_t>(entry & 0x0F)]; }

 private:
  ColourSet set_ = ColourSet::Colour;
  std::array<int, 16> entries_{};
};

// Attributes (fg | bg << 4) of the controls of one kind of window.
struct WindowColours {
  std::uint8_t body = 0;             // background and plain text
  std::uint8_t frame = 0;            // the window's own frame
  std::uint8_t title = 0;            // title in the top frame
  std::uint8_t box = 0;              // frames drawn inside the window
  std::uint8_t button = 0;           // push button, not focused
  std::uint8_t button_focused = 0;   // push button with the focus
  std::uint8_t button_default = 0;   // the brackets of the default button
  std::uint8_t button_disabled = 0;  // push button that cannot be chosen
  std::uint8_t option_focused = 0;   // label of the selected option of the focused group
  std::uint8_t field = 0;            // edit field
  std::uint8_t field_selected = 0;   // preselected text of the focused edit field
  std::uint8_t list = 0;             // list box lines
  std::uint8_t list_selected = 0;    // the selected line of the focused list box
  std::uint8_t list_marked = 0;      // the selected line of a list box without focus
  std::uint8_t disabled = 0;         // labels of disabled option buttons and check boxes
};

struct Theme {
  ColourSet set = ColourSet::Colour;
  std::uint8_t desktop = 0;  // the screen behind the windows
  std::uint8_t menu_bar = 0;
  std::uint8_t menu_bar_hot = 0;
  std::uint8_t menu_selected = 0;
  std::uint8_t menu_selected_hot = 0;
  std::uint8_t menu = 0;  // pull-down body and frame
  std::uint8_t menu_hot = 0;
  std::uint8_t menu_disabled = 0;
  std::uint8_t shadow = 0;  // attribute given to the cells under a shadow
  WindowColours dialog;
  WindowColours alert;
};

// The theme of a colour set. The menu bar uses colour table entry 0 on entry 2, the same
// colours as the status line on row 25.
Theme theme_for(ColourSet set);

}  // namespace qvr::ui
