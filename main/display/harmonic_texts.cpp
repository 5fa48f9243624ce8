/*
 * Builds the fixed text of the harmonic screens: the three button bars, the field and line
 * strings, and the place of each harmonic in the text view. Numbers go through print_picture,
 * whose # places hold a field's width, so that a new value covers the old one when drawn over it.
 * Each bar ties its text to tables of highlighted letters and clickable columns, and key_at turns
 * a clicked column into the key a handler would get from the keyboard. No state is kept between
 * calls.
 */
#include "main/display/harmonic_texts.h"

#include "common/print_picture.h"

namespace qvr::display {

namespace {

// Columns here and in the click tables are screen columns, not offsets into the bar's text: the
// bar starts at column 4 and U is its third character, hence 6. Changing the text or its start
// means shifting both tables.
constexpr std::array<HarmonicHotLetter, 6> kWindowHot = {
    {{'U', 6}, {'F', 17}, {'P', 46}, {'A', 54}, {'X', 66}, {'H', 72}}};
// Both ends are inclusive and take in the blanks around a label, leaving out just the separators:
// 5 to 14 is the U button, 15 the bar, 16 to 25 the F button.
constexpr std::array<HarmonicClickSpan, 8> kWindowClicks = {{{5, 14, 'U'},
                                                             {16, 25, 'F'},
                                                             {27, 34, '+'},
                                                             {36, 43, '-'},
                                                             {45, 51, 'P'},
                                                             {53, 62, 'A'},
                                                             {64, 69, 'X'},
                                                             {71, 76, 'H'}}};

constexpr std::array<HarmonicHotLetter, 3> kAnalysisHot = {{{'T', 57}, {'P', 64}, {'X', 73}}};
constexpr std::array<HarmonicClickSpan, 3> kAnalysisClicks = {
    {{56, 61, 'T'}, {63, 69, 'P'}, {71, 76, 'X'}}};

// T is absent here and in the click table, so a click where the analysis bar has "Text" yields no
// key.
constexpr std::array<HarmonicHotLetter, 2> kTextViewHot = {{{'P', 64}, {'X', 73}}};
constexpr std::array<HarmonicClickSpan, 2> kTextViewClicks = {{{63, 69, 'P'}, {71, 76, 'X'}}};

// Dividing by 10.0 keeps the tenth; integer division would turn 601 into 60.
double tenths_to_hz(int tenths) { return tenths / 10.0; }

}  // namespace

const HarmonicButtonBar kWindowButtonBar{
    "| U = 60Hz | F = 50Hz | +0.1Hz | -0.1Hz | Print | Analysis | eXit | Help |", 4, kWindowHot,
    kWindowClicks};
const HarmonicButtonBar kAnalysisButtonBar{
    "                                                      | Text | Print | eXit |", 1,
    kAnalysisHot, kAnalysisClicks};
const HarmonicButtonBar kTextViewButtonBar{
    "                                                             | Print | eXit |", 1,
    kTextViewHot, kTextViewClicks};

int HarmonicButtonBar::key_at(int text_column) const {
  for (const HarmonicClickSpan& span : clicks) {
    if (text_column >= span.first && text_column <= span.last) return span.key;
  }
  // Separators and columns outside the buttons give 0, which no button uses as its key.
  return 0;
}

std::string window_frequency_line(int frequency_tenths, int speed) {
  return print_picture("Frequency: ##.# Hz                                                Speed: #",
                       {tenths_to_hz(frequency_tenths), static_cast<double>(speed)});
}

std::string frequency_field(int frequency_tenths) {
  return print_picture("##.#", tenths_to_hz(frequency_tenths));
}

// The leading blank falls on the space after "Speed:" in window_frequency_line, so the field is
// drawn one column before the digit.
std::string speed_field(int speed) { return " " + std::to_string(speed); }

std::string analysis_frequency_line(int frequency_tenths) {
  return print_picture("                            Frequency: ##.# Hz                            ",
                       tenths_to_hz(frequency_tenths));
}

std::string percent_axis_label(int percent) {
  // Both endings are three characters, so every label fills six cells: "100%  " and " 90   ".
  return print_picture("###", static_cast<double>(percent)) + (percent == 100 ? "%  " : "   ");
}

std::string harmonic_number_field(int harmonic) {
  return print_picture(" ####", static_cast<double>(harmonic));
}

std::string distortion_field(double percent) { return print_picture(" ####.#%", percent); }

std::string_view ordinal_ending(int number) {
  const int last_two = number % 100;
  // 11, 12 and 13 take "th" despite their last digit, while 21, 22 and 23 fall through to the
  // switch.
  if (last_two >= 11 && last_two <= 13) return "th";
  switch (number % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

std::string largest_harmonic_line(const LargestHarmonic& entry, int phase_degrees) {
  return print_picture("##", static_cast<double>(entry.harmonic)) +
         std::string(ordinal_ending(entry.harmonic)) +
         print_picture(": ####.#% Phase: ### degrees",
                       {entry.percent, static_cast<double>(phase_degrees)});
}

std::string text_view_entry(const HarmonicAnalysis& analysis, int harmonic,
                            std::string_view units) {
  const HarmonicValue& v = analysis.value(harmonic);
  if (harmonic == 1) {
    // A blank replaces a missing unit, keeping the entry at 20 characters like those of the other
    // harmonics.
    const std::string letter = units.empty() ? std::string(" ") : std::string(1, units.front());
    return print_picture("Fnd:####.##", analysis.fundamental()) + letter +
           print_picture(" ### deg", static_cast<double>(v.phase_degrees));
  }
  return print_picture("##", static_cast<double>(harmonic)) +
         std::string(ordinal_ending(harmonic)) +
         print_picture(":####.#% ### deg", {v.percent, static_cast<double>(v.phase_degrees)});
}

// Seventeen entries fill rows 5 to 21 before the next column starts: harmonic 17 is on row 21, 18
// back on row 5. Harmonics count from 1.
int text_view_row(int harmonic) { return 5 + (harmonic - 1) % 17; }

// Columns start at 6, 31 and 56; harmonic 50 gives 49 / 17 = 2, so 56. The step of 25 leaves five
// blanks after a 20-character entry.
int text_view_column(int harmonic) { return 6 + 25 * ((harmonic - 1) / 17); }

std::string text_view_summary(const HarmonicAnalysis& analysis) {
  return print_picture(
      "T.H.D.: ####.#%         ODD CONTRIB.: ####.#%       EVEN CONTRIB.: ####.#%",
      {analysis.total_distortion(), analysis.odd_distortion(), analysis.even_distortion()});
}

}  // namespace qvr::display
