// The event display's button bar on row 2: its text, the hot letters, the keys that a left
// click on it gives, and the event number prompt that takes its place while Ev.# is asked.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "main/output/graphics_screen.h"

namespace qvr::display {

inline constexpr int kButtonBarRow = 2;
inline constexpr int kButtonBarColumn = 4;
inline constexpr std::string_view kButtonBarText =
    "| Forward | Reverse | Ev.# | Setup | Print | T.h.d. | Zoom | eXit | Help |";

struct HotLetter {
  char letter;
  int column;
};
inline constexpr std::array<HotLetter, 9> kHotLetters = {{{'F', 6},
                                                          {'R', 16},
                                                          {'E', 26},
                                                          {'S', 33},
                                                          {'P', 41},
                                                          {'T', 49},
                                                          {'Z', 58},
                                                          {'X', 66},
                                                          {'H', 72}}};

// True for a pixel row of the button bar's text row (14 <= y < 28).
bool on_button_bar(int pixel_y);
// The key of a left click on the bar at a text column ('F', 'R', 'E', 'S', 'P', 'T', 'Z', 'X',
// 'H'), or 0 between the buttons.
int button_bar_key(int column);

// The bar in the text colour with its hot letters in the highlight colour.
void draw_button_bar(output::GraphicsScreen& screen);

// "P": the site text (42 characters, colour table entry 3) and 32 blanks in the bar's place.
void draw_site_text_line(output::GraphicsScreen& screen, std::string_view site_text, int colour);

// "Enter Event Number (Default: ####): " followed by 38 blanks at row 2 column 4, the last
// event number filling the picture.
std::string event_number_prompt(int last_event_number);
inline constexpr int kEventNumberInputColumn = 40;
inline constexpr std::size_t kEventNumberInputLength = 6;

// Asks for an event number on row 2 and reads a line of digits at column 40 (Backspace
// deletes, Enter takes it, Esc gives up). Returns the typed text, or nothing after Esc.
// The bar is not redrawn here.
std::optional<std::string> ask_event_number(output::GraphicsScreen& screen, int last_event_number);

// The event number a typed line asks for: an empty line, 0 or a number below 1 means the last
// event, and a number above it the last event too.
int requested_event_number(std::string_view typed, int last_event_number);

}  // namespace qvr::display
