/*
 * Draws the button bar, turns a click column into the key of the button under it, and runs the
 * event number prompt in the bar's place. The bar, the site text line and the prompt are each 74
 * characters from column 4, so one covers another without blanking first. The prompt returns the
 * raw digits, and requested_event_number() then makes an event number of them.
 */
#include "main/display/button_bar.h"

#include <algorithm>
#include <cmath>

#include "common/basic_text.h"
#include "common/print_picture.h"
#include "platform/key_codes.h"

namespace qvr::display {

namespace {

struct ClickSpan {
  int first, last;
  char key;
};
// Both ends belong to the button and include the blank on each side of its word, but not the "|".
// "Forward" stands at 6 to 12, so 5 to 13 count and 14 gives 0.
constexpr std::array<ClickSpan, 9> kClickSpans = {{{5, 13, 'F'},
                                                   {15, 23, 'R'},
                                                   {25, 30, 'E'},
                                                   {32, 38, 'S'},
                                                   {40, 46, 'P'},
                                                   {48, 55, 'T'},
                                                   {57, 62, 'Z'},
                                                   {64, 69, 'X'},
                                                   {71, 76, 'H'}}};

}  // namespace

bool on_button_bar(int pixel_y) {
  return pixel_y >= output::kCharHeight && pixel_y < 2 * output::kCharHeight;
}

int button_bar_key(int column) {
  for (const ClickSpan& span : kClickSpans) {
    if (column >= span.first && column <= span.last) return span.key;
  }
  return 0;
}

void draw_button_bar(output::GraphicsScreen& screen) {
  const output::GraphicsColours& c = screen.colours();
  screen.print(kButtonBarRow, kButtonBarColumn, kButtonBarText, c.text);
  // The letters go over the bar already printed, so this must come second.
  for (const HotLetter& hot : kHotLetters) {
    screen.print(kButtonBarRow, hot.column, std::string(1, hot.letter), c.highlight);
  }
}

void draw_site_text_line(output::GraphicsScreen& screen, std::string_view site_text, int colour) {
  std::string line(site_text.substr(0, std::min<std::size_t>(site_text.size(), 42)));
  line.resize(42, ' ');
  line.append(32, ' ');
  screen.print(kButtonBarRow, kButtonBarColumn, line, colour);
}

std::string event_number_prompt(int last_event_number) {
  return print_picture("Enter Event Number (Default: ####): ",
                       static_cast<double>(last_event_number)) +
         std::string(38, ' ');
}

std::optional<std::string> ask_event_number(output::GraphicsScreen& screen, int last_event_number) {
  const output::GraphicsColours& c = screen.colours();
  screen.print(kButtonBarRow, kButtonBarColumn, event_number_prompt(last_event_number), c.text);
  std::string typed;
  platform::KeyReader& keys = screen.console().keys();
  for (;;) {
    // The typed text and a "_" where the next digit goes.
    std::string shown = typed + "_";
    // One cell more than the digits allowed, so that the "_" fits after the sixth and a Backspace
    // wipes the old "_".
    shown.resize(kEventNumberInputLength + 1, ' ');
    screen.print(kButtonBarRow, kEventNumberInputColumn, shown, c.text);
    const int key = keys.wait_for_key(platform::kForever);
    // A request to quit ends the prompt like Esc, otherwise the loop would keep waiting.
    if (keys.quit_requested() || key == platform::keys::kEsc) return std::nullopt;
    if (key == platform::keys::kEnter) return typed;
    if (key == platform::keys::kBackspace) {
      if (!typed.empty()) typed.pop_back();
    } else if (key >= '0' && key <= '9' && typed.size() < kEventNumberInputLength) {
      typed.push_back(static_cast<char>(key));
    }
  }
}

int requested_event_number(std::string_view typed, int last_event_number) {
  const double value = std::round(basic_val(typed));
  // Written as a negated test so that NaN also gives the last event. The range is checked before
  // the cast: with 120 as the last event, "37" gives 37 and "500" gives 120.
  if (!(value >= 1) || value > last_event_number) return last_event_number;
  return static_cast<int>(value);
}

}  // namespace qvr::display
