/*
 * Turns the four cursor values into the readout's texts and prints them. readout_texts() does the
 * arithmetic and touches no screen, and print_readout() just places its result, so the numbers can
 * be checked without a display.
 */
#include "main/display/cursor_readout.h"

#include <cmath>

#include "common/basic_text.h"
#include "main/output/graphics_screen.h"

namespace qvr::display {

namespace {

constexpr int kTimeColumn = 4;
constexpr int kFrequencyColumn = 31;
constexpr int kDifferenceColumn = 47;
constexpr int kReadoutBlanks = 60;

}  // namespace

std::string cut_number_text(double value, int width) {
  std::string text = number_text(value);
  // The point must be there before zeros are appended, or 100 would read as 10000 instead of
  // "100.0".
  if (text.find('.') == std::string::npos) text += '.';
  text.erase(0, 1);
  const auto wanted = static_cast<std::size_t>(width < 0 ? 0 : width);
  if (text.size() < wanted) text.append(wanted - text.size(), '0');
  text.resize(wanted);
  return text;
}

ReadoutTexts readout_texts(const ReadoutValues& values, std::string_view units, int speed,
                           double current_ratio) {
  // Example: 30720 ticks are 16666.68 microseconds, shown as "16.66" milliseconds, and the
  // frequency of 59.99997 as "59.99".
  const double dt = (values.right - values.left) * kMicrosecondsPerTick;
  // Cursors at the same place, or in reverse order, give 0 instead of a division by zero.
  const double f = dt > 0 ? 1000000.0 / dt : 0.0;
  const double dv = std::fabs(values.upper - values.lower);
  const char u = units.empty() ? ' ' : units.front();
  const std::string delta(1, kDeltaCharacter);

  ReadoutTexts texts;
  texts.time = delta + "t: " +
               (dt > 999.9 ? cut_number_text(dt / 1000, 5) + " milliseconds"
                           : cut_number_text(dt, 5) + " microseconds");
  texts.frequency =
      "f: " + (f > 999.9 ? cut_number_text(f / 1000, 5) + " KHz" : cut_number_text(f, 5) + " Hz ");
  texts.difference = delta + u + ": " + cut_number_text(dv, 6) + " " + u + "     ";
  if (current_ratio > 0)
    texts.current = delta + "A: " + cut_number_text(dv * current_ratio, 6) + " A";
  texts.speed = "Speed: " + std::to_string(speed);
  return texts;
}

void print_readout(output::GraphicsScreen& screen, const ReadoutTexts& texts) {
  const output::GraphicsColours& c = screen.colours();
  // The texts vary in length, so old characters are blanked first. The blanks end at column 63,
  // just before the selected cursor's name.
  screen.blank(kReadoutRow, kTimeColumn, kReadoutBlanks);
  screen.print(kReadoutRow, kTimeColumn, texts.time, c.highlight);
  screen.print(kReadoutRow, kFrequencyColumn, texts.frequency, c.highlight);
  screen.print(kReadoutRow, kDifferenceColumn, texts.difference, c.highlight);
  if (!texts.current.empty())
    screen.print(kReadoutCurrentRow, kDifferenceColumn, texts.current, c.highlight);
  screen.print(kReadoutRow, kSpeedColumn, texts.speed, c.text);
}

}  // namespace qvr::display
