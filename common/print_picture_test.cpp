// Every picture the screens use, with the texts they must give.
#include "common/print_picture.h"

#include <gtest/gtest.h>

namespace qvr {
namespace {

struct Case {
  const char* picture;
  double value;
  const char* text;
};

TEST(PrintPicture, NumericFields) {
  const Case cases[] = {
      // frequency descriptions and the harmonic screen
      {"##.#", 60.04, "60.0"},
      {"##.#", 5.25, " 5.3"},
      {"##.#", 123.45, "%123.5"},
      {"##.# Hz", 59.96, "60.0 Hz"},
      {"from ##.# Hz to ", 59.9, "from 59.9 Hz to "},
      {"##.#", 0.5, " 0.5"},
      {"##.#", -5.25, "-5.3"},
      {"##.#", -12.3, "%-12.3"},
      // harmonic analysis
      {" ####.#%", 3.14159, "    3.1%"},
      {" ####.#%", 100, "  100.0%"},
      {"Fnd:####.##", 277.1234, "Fnd: 277.12"},
      {"##", 3, " 3"},
      {" ####", 50, "   50"},
      {"###", 100, "100"},
      // setup and sensor popups
      {"S#", 3, "S3"},
      {"+#####", 5, "    +5"},
      {"+#####", -1200, " -1200"},
      {"+#####", 0, "    +0"},
      {"##.#%", 2.5, " 2.5%"},
      {"######.#", 400, "   400.0"},
      {"######.#", -400, "  -400.0"},
      {" ##.##", 1.234, "  1.23"},
      {" ###.#", 27.75, "  27.8"},
      {" #####", 480, "   480"},
      {"##.# (All Channels)", 0.5, " 0.5 (All Channels)"},
      {"##", 16, "16"},
      // value pictures of the event descriptions
      {" ##### Vrms", 277.4, "   277 Vrms"},
      {"####.# Vrms", 277.46, " 277.5 Vrms"},
      {"###.## Arms", 12.345, " 12.35 Arms"},
      {"##.### Arms", 1.2345, " 1.235 Arms"},
      {"##.### Arms", 123.4, "%123.400 Arms"},
      {".##", 0.5, ".50"},
      {"#.##", -0.5, "-.50"},
      // a point right after the digits keeps the point
      {"##.", 12, "12."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(print_picture(c.picture, c.value), c.text) << c.picture << " " << c.value;
}

TEST(PrintPicture, SeveralFieldsAndTextFields) {
  EXPECT_EQ(print_picture("Frequency: ##.# Hz   Speed: #", {60.0, 3.0}),
            "Frequency: 60.0 Hz   Speed: 3");
  EXPECT_EQ(
      print_picture("\\     \\ Decrease         MAX: ####.# Vrms", {std::string("Volts"), 250.04}),
      "Volts   Decrease         MAX:  250.0 Vrms");
  EXPECT_EQ(print_picture("\\  \\", {std::string("Amperes")}), "Ampe");
  EXPECT_EQ(print_picture("!", {std::string("Volts")}), "V");
  // Output stops at the first field that has no value.
  EXPECT_EQ(print_picture("a ## b ## c", {1.0}), "a  1 b ");
  // A picture without fields is copied.
  EXPECT_EQ(print_picture("Speed", {1.0}), "Speed");
  // Fields used up with values left: the picture starts again.
  EXPECT_EQ(print_picture("##", {1.0, 2.0}), " 1 2");
}

TEST(FormatDigits, SetupValuePictures) {
  const Case cases[] = {
      {"#0.00", 1.234, " 1.23"}, {"#0.00", 0.05, " 0.05"}, {"##0.0", 27.75, " 27.8"},
      {"####0", 480, "  480"},   {"####0", 0, "    0"},    {"0.0", 0.1, "0.1"},
      {"0.0", 9.9, "9.9"},       {"#0.00", -1.5, "-1.50"}, {"####0", 123456, "123456"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(format_digits(c.picture, c.value), c.text) << c.picture << " " << c.value;
}

}  // namespace
}  // namespace qvr
