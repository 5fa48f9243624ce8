// The texts of the harmonic screens: button bars, frequency lines, results, the four largest
// harmonics and the text view's entries, character for character.
#include "main/display/harmonic_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qvr::display {
namespace {

TEST(HarmonicTexts, ButtonBarsHotLettersAndClickColumns) {
  for (const HarmonicButtonBar* bar :
       {&kWindowButtonBar, &kAnalysisButtonBar, &kTextViewButtonBar}) {
    // Subtracting one gives the column of the last character, so a text that changes length must
    // move its start to keep ending at 77.
    EXPECT_EQ(bar->column + static_cast<int>(bar->text.size()) - 1, 77) << bar->text;
    for (const HarmonicHotLetter& hot : bar->hot_letters) {
      EXPECT_EQ(bar->text[static_cast<std::size_t>(hot.column - bar->column)], hot.letter)
          << bar->text;
    }
  }
  // Both ends of a click span belong to its button, as 5 and 14 do for U, while 4 and 15 beside
  // them give 0. Column 77 holds the window bar's last character and still gives no key.
  struct Case {
    const HarmonicButtonBar* bar;
    int column;
    int key;
  } cases[] = {{&kWindowButtonBar, 4, 0},      {&kWindowButtonBar, 5, 'U'},
               {&kWindowButtonBar, 14, 'U'},   {&kWindowButtonBar, 15, 0},
               {&kWindowButtonBar, 16, 'F'},   {&kWindowButtonBar, 27, '+'},
               {&kWindowButtonBar, 34, '+'},   {&kWindowButtonBar, 36, '-'},
               {&kWindowButtonBar, 43, '-'},   {&kWindowButtonBar, 45, 'P'},
               {&kWindowButtonBar, 53, 'A'},   {&kWindowButtonBar, 62, 'A'},
               {&kWindowButtonBar, 63, 0},     {&kWindowButtonBar, 69, 'X'},
               {&kWindowButtonBar, 71, 'H'},   {&kWindowButtonBar, 76, 'H'},
               {&kWindowButtonBar, 77, 0},     {&kAnalysisButtonBar, 55, 0},
               {&kAnalysisButtonBar, 56, 'T'}, {&kAnalysisButtonBar, 61, 'T'},
               {&kAnalysisButtonBar, 63, 'P'}, {&kAnalysisButtonBar, 70, 0},
               {&kAnalysisButtonBar, 76, 'X'}, {&kTextViewButtonBar, 57, 0},
               {&kTextViewButtonBar, 64, 'P'}, {&kTextViewButtonBar, 71, 'X'}};
  for (const Case& c : cases)
    EXPECT_EQ(c.bar->key_at(c.column), c.key) << c.bar->text << " column " << c.column;
}

// Both frequency lines come to 74 characters: 18 + 48 + 8 for the window screen and 28 + 18 + 28
// for the analysis screens.
TEST(HarmonicTexts, FrequencyLinesAndFields) {
  EXPECT_EQ(window_frequency_line(600, 3),
            "Frequency: 60.0 Hz" + std::string(48, ' ') + "Speed: 3");
  EXPECT_EQ(window_frequency_line(450, 9),
            "Frequency: 45.0 Hz" + std::string(48, ' ') + "Speed: 9");
  EXPECT_EQ(frequency_field(599), "59.9");
  EXPECT_EQ(frequency_field(650), "65.0");
  EXPECT_EQ(speed_field(7), " 7");
  EXPECT_EQ(analysis_frequency_line(500),
            std::string(28, ' ') + "Frequency: 50.0 Hz" + std::string(28, ' '));
  EXPECT_EQ(percent_axis_label(100), "100%  ");
  EXPECT_EQ(percent_axis_label(90), " 90   ");
  EXPECT_EQ(percent_axis_label(0), "  0   ");
  EXPECT_EQ(harmonic_number_field(7), "    7");
  EXPECT_EQ(distortion_field(5.8309), "    5.8%");
  // The double nearest to 0.05 lies just above it, so rounding to one decimal gives 0.1 and not
  // 0.0.
  EXPECT_EQ(distortion_field(0.05), "    0.1%");
  EXPECT_EQ(distortion_field(12345.6), " %12345.6%");  // too wide for the picture
}

// A rule on the last digit alone would pass 21 to 23 and fail on 11 to 13.
TEST(HarmonicTexts, OrdinalEndings) {
  struct Case {
    int number;
    const char* ending;
  } cases[] = {{1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},  {10, "th"}, {11, "th"}, {12, "th"},
               {13, "th"}, {21, "st"}, {22, "nd"}, {23, "rd"}, {24, "th"}, {31, "st"}, {50, "th"}};
  for (const Case& c : cases) EXPECT_EQ(ordinal_ending(c.number), c.ending) << c.number;
}

HarmonicAnalysis fundamental_with_fifth_third() {
  // A cosine of peak 100 with 5 % of a 3rd in phase and 2 % of a 2nd a quarter cycle later.
  std::vector<double> points(120);
  for (int j = 0; j < 120; ++j) {
    // Dividing by 120 and not 119 leaves the last point one step short of the full cycle, so the
    // start is not sampled twice.
    const double t = 2 * std::numbers::pi * j / 120;
    points[static_cast<std::size_t>(j)] =
        100 * std::cos(t) + 5 * std::cos(3 * t) + 2 * std::sin(2 * t);
  }
  HarmonicAnalysis a(points);
  // The results are computed before the return because the test reads them through a const object.
  a.compute_all();
  return a;
}

TEST(HarmonicTexts, LargestHarmonicsAndTextViewEntries) {
  const HarmonicAnalysis a = fundamental_with_fifth_third();
  // The entries come in falling order, so the 3rd at 5 % precedes the 2nd at 2 %. The sine term
  // equals 2 cos(2t - 90 degrees), hence the phase of 90 for the 2nd.
  EXPECT_EQ(largest_harmonic_line(a.largest()[0], a.value(3).phase_degrees),
            " 3rd:    5.0% Phase:   0 degrees");
  EXPECT_EQ(largest_harmonic_line(a.largest()[1], a.value(2).phase_degrees),
            " 2nd:    2.0% Phase:  90 degrees");
  EXPECT_EQ(largest_harmonic_line(LargestHarmonic{12.34, 11}, 359),
            "11th:   12.3% Phase: 359 degrees");

  // 141 x 100 / 2 / 100: the fundamental reads 70.50 in the units' first letter.
  EXPECT_EQ(text_view_entry(a, 1, "Volts"), "Fnd:  70.50V   0 deg");
  EXPECT_EQ(text_view_entry(a, 1, "Amps "), "Fnd:  70.50A   0 deg");
  EXPECT_EQ(text_view_entry(a, 2, "Volts"), " 2nd:   2.0%  90 deg");
  EXPECT_EQ(text_view_entry(a, 3, "Volts"), " 3rd:   5.0%   0 deg");
  // The total is the root of the summed squares, sqrt(25 + 4) = 5.385, shown as 5.4. The
  // fundamental is left out of the odd share, which here comes from the 3rd.
  EXPECT_EQ(text_view_summary(a),
            "T.H.D.:    5.4%         ODD CONTRIB.:    5.0%       EVEN CONTRIB.:    2.0%");

  // Harmonic 50 lies 49 places after the first: two full columns of 17 and 15 rows more, so column
  // 6 + 2 x 25 = 56 and row 5 + 15 = 20. Harmonics 17 and 18 lie on either side of a column break.
  struct Place {
    int harmonic, row, column;
  } places[] = {{1, 5, 6}, {17, 21, 6}, {18, 5, 31}, {23, 10, 31}, {35, 5, 56}, {50, 20, 56}};
  for (const Place& p : places) {
    EXPECT_EQ(text_view_row(p.harmonic), p.row) << p.harmonic;
    EXPECT_EQ(text_view_column(p.harmonic), p.column) << p.harmonic;
  }
}

}  // namespace
}  // namespace qvr::display
