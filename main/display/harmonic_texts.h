// The texts of the harmonic screens: the three button bars with their hot letters and click
// columns, the frequency lines, the axis labels of the bar graph, the running results, the
// lines of the four largest harmonics and the text view's entries.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "main/display/harmonic_analysis.h"

namespace qvr::display {

struct HarmonicHotLetter {
  char letter;
  int column;
};

struct HarmonicClickSpan {
  int first;
  int last;
  char key;
};

// One button bar on row 2: its text from `column`, the hot letters (highlight colour) and
// the key a left click at a text column gives.
struct HarmonicButtonBar {
  std::string_view text;
  int column;
  std::span<const HarmonicHotLetter> hot_letters;
  std::span<const HarmonicClickSpan> clicks;

  // The key of a click at a text column, or 0 between the buttons.
  int key_at(int text_column) const;
};

// The analysis window screen.
extern const HarmonicButtonBar kWindowButtonBar;
// The bar graph of the analysis.
extern const HarmonicButtonBar kAnalysisButtonBar;
// The text view of the analysis.
extern const HarmonicButtonBar kTextViewButtonBar;

inline constexpr std::string_view kAnalysisTitle =
    "Harmonic Distortion Analysis:                                             ";
inline constexpr std::string_view kInterruptText = "press <Esc> to interrupt...";
inline constexpr std::string_view kHarmonicAxisNumbers =
    "F    5     10    15    20    25     30    35    40    45    50";
inline constexpr std::string_view kAxesLegend =
    "Horizontal:  Harmonic Number                   Vertical:  % of Fundamental";

// "Frequency: 60.0 Hz ... Speed: 3" (row 23 of the window screen, 74 characters).
std::string window_frequency_line(int frequency_tenths, int speed);
// "60.0": the frequency alone, as "+", "-" and the right line's drag reprint it at column 15.
std::string frequency_field(int frequency_tenths);
inline constexpr int kFrequencyFieldColumn = 15;
// " 3": the speed with its blank, at column 76.
std::string speed_field(int speed);
inline constexpr int kSpeedFieldColumn = 76;
// The frequency line of the analysis screens (row 24, 74 characters).
std::string analysis_frequency_line(int frequency_tenths);

// The label of the vertical axis at v per cent (100, 90, ... 0): "100%  ", " 90   ".
std::string percent_axis_label(int percent);

// The running results: " ####" for the harmonic number, " ####.#%" for a distortion.
std::string harmonic_number_field(int harmonic);
std::string distortion_field(double percent);

// "st", "nd", "rd" or "th" (11, 12 and 13 take "th").
std::string_view ordinal_ending(int number);

// " 3rd:    5.0% Phase:  90 degrees": one of the four largest harmonics.
std::string largest_harmonic_line(const LargestHarmonic& entry, int phase_degrees);

// The text view's entry of harmonic h: "Fnd: 119.65V  12 deg" for the fundamental (A(1) / 100
// and the first letter of the units), " 3rd:   5.0%  90 deg" for the others.
std::string text_view_entry(const HarmonicAnalysis& analysis, int harmonic, std::string_view units);
// Row and column of harmonic h's entry: 17 a column, from row 5 column 6, columns 25 apart.
int text_view_row(int harmonic);
int text_view_column(int harmonic);
// "T.H.D.: ####.#%         ODD CONTRIB.: ####.#%       EVEN CONTRIB.: ####.#%" filled in.
std::string text_view_summary(const HarmonicAnalysis& analysis);

}  // namespace qvr::display
