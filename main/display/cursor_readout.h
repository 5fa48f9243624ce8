// The cursor readout on row 23 (and row 24 for overlaid voltage and current): the time between
// the vertical cursors, its frequency and the difference between the horizontal cursors.
//
// Numbers are cut, not rounded: the decimal text of the number, a "." added when it has none,
// the first character (the sign position) dropped, zeros appended, then cut to 5 characters
// (time, frequency) or 6 (difference). So 16.6666 ms reads "16.66" and 59.9999 Hz "59.99".
#pragma once

#include <string>
#include <string_view>

namespace qvr::output {
class GraphicsScreen;
}

namespace qvr::display {

inline constexpr double kMicrosecondsPerTick = 0.542535;
inline constexpr char kDeltaCharacter = 127;

inline constexpr int kReadoutRow = 23;
inline constexpr int kReadoutCurrentRow = 24;
inline constexpr int kCursorNameColumn = 64;
inline constexpr int kSpeedColumn = 70;

// The cut text of a number: see above. width 5 or 6.
std::string cut_number_text(double value, int width);

struct ReadoutValues {
  double left = 0;   // ticks
  double right = 0;  // ticks
  double upper = 0;  // display units
  double lower = 0;
};

struct ReadoutTexts {
  std::string time;        // column 4: delta "t: " time and " milliseconds" / " microseconds"
  std::string frequency;   // column 31: "f: " frequency and " KHz" / " Hz "
  std::string difference;  // column 47: delta, U, ": ", 6 characters, " ", U, "     "
  std::string current;     // row 24 column 47 (overlaid voltage and current only), else empty
  std::string speed;       // column 70: "Speed:" and the speed with one blank before it
};

// units: the current units text ("Volts", "Amps", ...); its first letter is U. current_ratio:
// the current-to-voltage ratio when overlaid curves show both kinds, else 0 (no row 24).
ReadoutTexts readout_texts(const ReadoutValues& values, std::string_view units, int speed,
                           double current_ratio = 0);

// Blanks row 23 from column 4 (60 blanks) and prints the texts: time, frequency and difference
// in the highlight colour, the speed in the text colour; row 24's current text when present.
void print_readout(output::GraphicsScreen& screen, const ReadoutTexts& texts);

}  // namespace qvr::display
