/*
 * Supplies the colours for the two display kinds, as a 16-entry number table and as a theme of
 * ready-made text attributes. Each theme function fills the menu and desktop colours, then the
 * dialog colours, then copies those to the alert and overrides what differs. That order matters: a
 * dialog colour set after the copy would not reach the alert. theme_for() and
 * ColourTable::for_set() are the ways in and build a new value on each call.
 */
#include "main/ui/colours.h"

#include "platform/text_buffer.h"

namespace qvr::ui {
namespace {

using platform::make_attribute;

// PC colour numbers.
constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kGrey = 7, kDarkGrey = 8,
              kYellow = 14, kWhite = 15;

Theme colour_theme() {
  Theme t;
  t.set = ColourSet::Colour;
  // Foreground comes first, then background: grey on blue is 7 | 1 << 4 = 0x17.
  t.desktop = make_attribute(kGrey, kBlue);
  t.menu_bar = make_attribute(kBlack, kGreen);
  t.menu_bar_hot = make_attribute(kWhite, kGreen);
  t.menu_selected = make_attribute(kWhite, kBlue);
  t.menu_selected_hot = make_attribute(kYellow, kBlue);
  t.menu = make_attribute(kBlack, kGreen);
  t.menu_hot = make_attribute(kWhite, kGreen);
  t.menu_disabled = make_attribute(kDarkGrey, kGreen);
  t.shadow = make_attribute(kDarkGrey, kBlack);

  WindowColours& d = t.dialog;
  d.body = make_attribute(kBlack, kGrey);
  d.frame = make_attribute(kWhite, kGrey);
  d.title = make_attribute(kBlack, kGrey);
  d.box = make_attribute(kBlack, kGrey);
  d.button = make_attribute(kBlack, kCyan);
  d.button_focused = make_attribute(kWhite, kBlue);
  d.button_default = make_attribute(kWhite, kCyan);
  d.button_disabled = make_attribute(kDarkGrey, kCyan);
  d.option_focused = make_attribute(kBlue, kGrey);
  d.field = make_attribute(kWhite, kBlue);
  d.field_selected = make_attribute(kBlack, kCyan);
  d.list = make_attribute(kBlack, kGrey);
  d.list_selected = make_attribute(kWhite, kBlue);
  d.list_marked = make_attribute(kBlack, kCyan);
  d.disabled = make_attribute(kDarkGrey, kGrey);

  WindowColours& a = t.alert;
  // Fields, lists, option labels and the focused button keep the dialog's colours; the lines below
  // replace the rest.
  a = d;
  a.body = make_attribute(kWhite, kRed);
  a.frame = make_attribute(kWhite, kRed);
  a.title = make_attribute(kWhite, kRed);
  a.box = make_attribute(kWhite, kRed);
  a.button = make_attribute(kBlack, kGrey);
  a.button_default = make_attribute(kWhite, kGrey);
  a.button_disabled = make_attribute(kDarkGrey, kGrey);
  return t;
}

// Uses just black, greys and white, so states are told apart by brightness or by swapping
// foreground and background.
Theme monochrome_theme() {
  Theme t;
  t.set = ColourSet::Monochrome;
  t.desktop = make_attribute(kGrey, kBlack);
  t.menu_bar = make_attribute(kBlack, kGrey);
  t.menu_bar_hot = make_attribute(kWhite, kGrey);
  t.menu_selected = make_attribute(kGrey, kBlack);
  t.menu_selected_hot = make_attribute(kWhite, kBlack);
  t.menu = make_attribute(kBlack, kGrey);
  t.menu_hot = make_attribute(kWhite, kGrey);
  t.menu_disabled = make_attribute(kDarkGrey, kGrey);
  t.shadow = make_attribute(kDarkGrey, kBlack);

  WindowColours& d = t.dialog;
  d.body = make_attribute(kBlack, kGrey);
  d.frame = make_attribute(kWhite, kGrey);
  d.title = make_attribute(kBlack, kGrey);
  d.box = make_attribute(kBlack, kGrey);
  d.button = make_attribute(kGrey, kBlack);
  d.button_focused = make_attribute(kWhite, kBlack);
  // Same as the focused button, so on this display the brackets of an unfocused default button
  // stand out by brightness alone.
  d.button_default = make_attribute(kWhite, kBlack);
  d.button_disabled = make_attribute(kDarkGrey, kBlack);
  d.option_focused = make_attribute(kWhite, kGrey);
  d.field = make_attribute(kGrey, kBlack);
  // The one bright background in either theme: 15 << 4 = 0xF0 sets the top bit, which PC text
  // modes show as either a bright background or blinking.
  d.field_selected = make_attribute(kBlack, kWhite);
  d.list = make_attribute(kBlack, kGrey);
  d.list_selected = make_attribute(kWhite, kBlack);
  d.list_marked = make_attribute(kGrey, kBlack);
  d.disabled = make_attribute(kDarkGrey, kGrey);

  WindowColours& a = t.alert;
  a = d;
  a.body = make_attribute(kWhite, kBlack);
  a.frame = make_attribute(kWhite, kBlack);
  a.title = make_attribute(kWhite, kBlack);
  a.box = make_attribute(kWhite, kBlack);
  a.button = make_attribute(kBlack, kGrey);
  // Has to be overridden here, unlike in the colour theme: the dialog's white on black is this
  // alert's body colour, and the focused button would melt into it.
  a.button_focused = make_attribute(kWhite, kGrey);
  a.button_default = make_attribute(kWhite, kGrey);
  a.button_disabled = make_attribute(kDarkGrey, kGrey);
  return t;
}

}  // namespace

ColourTable ColourTable::for_set(ColourSet set) {
  ColourTable table;
  table.set_ = set;
  for (int i = 0; i < 16; ++i) {
    int colour = i;
    // Entries 0 and 8 give 0, entry 3 gives 7 and entry 12 gives 15. Dark grey thus turns black,
    // and the different hues within 1 to 7 or 9 to 15 can no longer be told apart.
    if (set == ColourSet::Monochrome) colour = (i == 0 || i == 8) ? 0 : (i < 8 ? 7 : 15);
    table.entries_[static_cast<std::size_t>(i)] = colour;
  }
  return table;
}

// Any value other than Monochrome gets the colour theme.
Theme theme_for(ColourSet set) {
  return set == ColourSet::Monochrome ? monochrome_theme() : colour_theme();
}

}  // namespace qvr::ui
