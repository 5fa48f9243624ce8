// The texts of the event descriptions: value pictures, the lines of each event type, the
// limit arrows, the header line and the RMS summary text.
#include "main/display/description_texts.h"

#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "main/display/event_description.h"
#include "main/display/event_header_line.h"

namespace qvr::display {
namespace {

using database::IndexRecord;

// Builds the shared starting record; each test then overrides only the fields its case depends on.
// The scale of 0.05 means RMS values print as "###.##" unless a test sets another scale. The time
// counts hundredths of a second: 12 x 3600 x 100 = 4320000.
IndexRecord record_of_type(int type) {
  IndexRecord record;
  record.type = type;
  record.event_number = 12;
  record.channel = 'A';
  record.channel_units = "Volts  ";
  record.waveform_scale = 0.05f;
  record.date = 6760;     // 07/04/98
  record.time = 4320000;  // 12:00:00
  record.setup_number = 2;
  return record;
}

std::string line_at(const std::vector<PlacedText>& lines, int row, int column) {
  for (const PlacedText& line : lines) {
    if (line.row == row && line.column == column) return line.text;
  }
  return "<none>";
}

// The number part is six characters wide in every case, with blanks taking the place of missing
// decimals. With the blank, the unit letter and "rms" that makes the fixed 11 characters. A scale
// of 0 falls in with the whole-number scales, and blank units still fill the letter's position,
// which leaves two blanks before "rms".
TEST(ValuePicture, DecimalsFollowTheWaveformScaleAndStopAtThree) {
  struct Case {
    float scale;
    const char* units;
    const char* picture;
  };
  const Case cases[] = {
      {5.0f, "Volts  ", " ##### Vrms"},
      {0.5f, "Volts  ", "####.# Vrms"},
      {0.05f, "Amps   ", "###.## Arms"},
      {1.0f / 120.0f, "Volts  ", "##.### Vrms"},  // " 8.333333E-03": long text, capped at 3
      {0.0f, "Volts  ", " ##### Vrms"},
      {0.05f, "       ", "###.##  rms"},  // units blank above range code 5
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value_picture(c.scale, c.units), c.picture) << c.scale;
  }
}

// Blank units count as voltage, so a record without units still gets a word.
TEST(UnitsWord, CurrentOnlyForUnitsStartingWithA) {
  EXPECT_EQ(units_word("Amps   "), "CURRENT");
  EXPECT_EQ(units_word("Volts  "), "VOLTAGE");
  EXPECT_EQ(units_word("       "), "VOLTAGE");
}

// A first value of -1 marks the initial event, which prints only the second value. The bounds
// themselves are still shown as numbers: 45.0 and 65.0 print as they are, while 44.9 and 65.1 turn
// into "<45.0" and ">65.0". The clipping applies to the second value alone, as the 123.4 case
// shows.
TEST(FrequencyDescription, InitialAndChangedEventsWithTheirBounds) {
  struct Case {
    float from;
    float to;
    const char* title;
    const char* line;
  };
  const Case cases[] = {
      {-1.0f, 60.0f, "== INITIAL FREQUENCY EVENT ==", "Value when setup activated: 60.0 Hz"},
      {60.0f, 44.9f, "Frequency changed", "from 60.0 Hz to <45.0 Hz"},
      {60.0f, 45.0f, "Frequency changed", "from 60.0 Hz to 45.0 Hz"},
      {60.0f, 65.0f, "Frequency changed", "from 60.0 Hz to 65.0 Hz"},
      {60.0f, 65.1f, "Frequency changed", "from 60.0 Hz to >65.0 Hz"},
      // Value 1 always goes through "##.#", so a value that does not fit shows with "%".
      {123.4f, 59.9f, "Frequency changed", "from %123.4 Hz to 59.9 Hz"},
  };
  for (const Case& c : cases) {
    IndexRecord record = record_of_type(database::kTypeFrequency);
    record.value1 = c.from;
    record.value2 = c.to;
    const auto lines = description_lines(record, std::nullopt);
    EXPECT_EQ(line_at(lines, 5, 8), c.title) << c.to;
    EXPECT_EQ(line_at(lines, 7, 5), c.line) << c.to;
  }
}

// Rounding down, not towards zero, is what makes room for the sign: -3.5 goes to -4, two
// characters, so "##.##" holds "-3.5" with its second decimal as "-3.50" only because the
// picture's decimals supply the rest. The blank that ends the picture separates the number from
// the word or units after it, and the units keep their padding.
TEST(SensorDescription, DigitPositionsFollowTheWholePartRoundedDown) {
  EXPECT_EQ(sensor_value_picture(-3.5f), "##.## ");  // whole part -4: two characters
  EXPECT_EQ(sensor_value_picture(0.5f), "#.## ");
  EXPECT_EQ(sensor_value_picture(123.25f), "###.## ");

  IndexRecord record = record_of_type(database::kTypeSensor);
  record.channel = '3';
  record.value1 = -3.5f;
  record.value2 = 12.25f;
  record.units_text = "DEG C     ";
  auto lines = description_lines(record, std::nullopt);
  EXPECT_EQ(line_at(lines, 5, 5), "Sensor Channel S3 value changed");
  EXPECT_EQ(line_at(lines, 7, 5), "from -3.50 to 12.25 DEG C     ");

  // A first value of -1 selects the initial wording here too, while another negative such as -3.5
  // above is an ordinary reading. Only the second value is then printed.
  record.value1 = -1.0f;
  lines = description_lines(record, std::nullopt);
  EXPECT_EQ(line_at(lines, 5, 5), "Sensor Channel S3 initial event.");
  EXPECT_EQ(line_at(lines, 7, 5), "Value when setup activated = 12.25 DEG C     ");
}

// The 255 case shows that 256 is compared as an exact value: a nonzero test would wrongly report
// monitoring there.
TEST(PowerDescription, MonitoringOnlyWhenValue2Is256) {
  struct Case {
    int type;
    float value2;
    const char* title;
  };
  const Case cases[] = {
      {database::kTypePowerOn, 256.0f, "== 433 MONITORING ON =="},
      {database::kTypePowerOn, 0.0f, "== 433 SYSTEM POWER ON =="},
      {database::kTypePowerOn, 255.0f, "== 433 SYSTEM POWER ON =="},
      {database::kTypePowerOff, 256.0f, "== 433 MONITORING OFF =="},
      {database::kTypePowerOff, 0.0f, "== 433 SYSTEM POWER OFF =="},
  };
  for (const Case& c : cases) {
    IndexRecord record = record_of_type(c.type);
    record.value2 = c.value2;
    const auto lines = description_lines(record, std::nullopt);
    // This must stop the test on failure, because the next line reads the first element.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (PlacedText{5, 5, c.title}));
  }
}

TEST(RmsDescription, OutOfLimitsLinesWithUnitsWordAndReachedValue) {
  IndexRecord record = record_of_type(17);
  record.waveform_scale = 0.5f;
  record.high_limit = 132.0f;
  record.low_limit = 108.0f;
  record.rms_value = 133.5f;
  const auto lines = description_lines(record, std::nullopt);
  const std::vector<PlacedText> expected = {
      {5, 17, "== OUT OF LIMITS =="}, {9, 5, " 132.0 Vrms"},       {11, 5, " 108.0 Vrms"},
      {15, 6, "VOLTAGE Increase"},    {16, 6, "  to: 133.5 Vrms"},
  };
  EXPECT_EQ(lines, expected);
}

// The sensitivity goes through the same picture as the RMS values: 0.3 at scale 0.05 fills
// "###.##" as "  0.30". The units word and the picture's letter both follow the channel units.
TEST(RmsDescription, StepEventsShowTheSensitivity) {
  IndexRecord record = record_of_type(21);
  record.channel_units = "Amps   ";
  record.waveform_scale = 0.05f;
  record.sensitivity = 0.3f;
  EXPECT_EQ(line_at(description_lines(record, std::nullopt), 15, 6),
            "CURRENT Decrease        Sens:   0.30 Arms");
  // Only the type changes, so the direction word is shown to come from the type and not from the
  // values.
  record.type = 22;
  EXPECT_EQ(line_at(description_lines(record, std::nullopt), 15, 6),
            "CURRENT Increase        Sens:   0.30 Arms");
}

// Checks both halves of the path: raw bytes to decoded block, then block to description lines. The
// words come from the type: type 19 falls back from a maximum, type 20 climbs back from a minimum.
TEST(RmsDescription, ReturnToNormalShowsTheExtremeBlock) {
  // Extreme block: compact 135.25 (exponent 0.01: 13525 | 4000h), analyzer day 4567
  // (07/03/98 = program day 6760 - 1), 23:59:00.
  std::vector<std::uint8_t> block(kExtremeBlockSize, 0);
  // The mantissa 13525 is below 4000h (16384), so joining the exponent bits with "or" does not
  // disturb it; 13525 x 0.01 = 135.25.
  put_le16(block, 0, static_cast<std::uint16_t>(0x4000 | 13525));
  // The block counts days from a start 2193 days later than the program's, so program day 6759 is
  // stored as 4566.
  put_le32(block, 6, static_cast<std::uint32_t>(6759 - 2193));
  // 23 hours are 8280000 hundredths and 59 minutes are 354000, together 8634000.
  put_le32(block, 10, 8634000);
  const auto extreme = decode_extreme_block(block);
  // The checks below dereference the block, so the test has to end here when decoding fails.
  ASSERT_TRUE(extreme.has_value());
  EXPECT_DOUBLE_EQ(extreme->value, 135.25);
  // The fields written above end at byte 14, yet 19 bytes are refused: a short read gives no block
  // at all, not a partial one.
  EXPECT_FALSE(decode_extreme_block(ByteView(block).sub(0, 19)).has_value());

  IndexRecord record = record_of_type(19);
  record.waveform_scale = 0.05f;
  record.rms_value = 120.0f;
  auto lines = description_lines(record, extreme);
  EXPECT_EQ(line_at(lines, 5, 20), "== NORMAL ==");
  EXPECT_EQ(line_at(lines, 15, 6), "VOLTAGE Decrease         MAX: 135.25 Vrms");
  EXPECT_EQ(line_at(lines, 16, 6), "  to:120.00 Vrms");  // a value that fills the picture
  EXPECT_EQ(line_at(lines, 16, 31), "07/03/98");
  EXPECT_EQ(line_at(lines, 17, 31), "at: 23:59:00");

  // The same block now prints under "MIN:", so the label does not depend on the stored value.
  record.type = 20;
  EXPECT_EQ(line_at(description_lines(record, extreme), 15, 6),
            "VOLTAGE Increase         MIN: 135.25 Vrms");

  // Without the block the value, date and time stay out.
  lines = description_lines(record, std::nullopt);
  // The label stays with its trailing blank; only the value after it is dropped.
  EXPECT_EQ(line_at(lines, 15, 6), "VOLTAGE Increase         MIN: ");
  EXPECT_EQ(line_at(lines, 16, 31), "<none>");
}

// Scale 5 gives a picture without decimals, so 120.4 prints as 120. The labels differ in length,
// but their padding lets the three numbers of rows 7 to 9 end in the same column.
TEST(RmsDescription, InitialRmsEventListsLimitsAndValue) {
  IndexRecord record = record_of_type(24);
  record.waveform_scale = 5.0f;
  record.high_limit = 132.0f;
  record.low_limit = 108.0f;
  record.sensitivity = 3.0f;
  record.rms_value = 120.4f;
  const std::vector<PlacedText> expected = {
      {5, 5, "== INITIAL RMS EVENT =="},
      {7, 5, "HIGH Limit:    132 Vrms"},
      {8, 5, "LOW Limit:     108 Vrms"},
      {9, 5, "Sensitivity:     3 Vrms"},
      {11, 5, "Value when setup activated:   120 Vrms"},
  };
  EXPECT_EQ(description_lines(record, std::nullopt), expected);
}

TEST(Descriptions, TitlesOnlyAndTypesWithoutDescription) {
  EXPECT_EQ(description_lines(record_of_type(26), std::nullopt),
            (std::vector<PlacedText>{{5, 5, "== HIGH LIMIT TO LOW LIMIT CROSSED =="}}));
  EXPECT_EQ(description_lines(record_of_type(27), std::nullopt),
            (std::vector<PlacedText>{{5, 5, "== LOW LIMIT TO HIGH LIMIT CROSSED =="}}));
  // The list includes the direct neighbours of described types (16, 23, 25 and 28) and a negative
  // type, so a range check that is too wide would show up here.
  for (int type : {2, 5, 9, 15, 16, 23, 25, 28, -1}) {
    EXPECT_TRUE(description_lines(record_of_type(type), std::nullopt).empty()) << type;
  }
}

// The h in the case notes is 14 pixels, so 9.5 h is 133. As y grows downwards, the larger start
// lies lower on the screen. For types 21 and 22 a maximum that is not above HIGH moves the start
// down by 6 h, or 84 pixels.
TEST(LimitArrow, StartHeightsAndDirections) {
  struct Case {
    int type;
    float rms_maximum;
    std::optional<LimitArrow> arrow;
  };
  const Case cases[] = {
      {17, 0, LimitArrow{133, true}},                                     // 9.5 h
      {18, 0, LimitArrow{133, false}},   {19, 0, LimitArrow{98, false}},  // 7 h
      {20, 0, LimitArrow{168, true}},                                     // 12 h
      {21, 140, LimitArrow{77, false}},   // maximum above HIGH: above the high line, 5.5 h
      {21, 125, LimitArrow{161, false}},  // else below the low line, 11.5 h
      {22, 140, LimitArrow{112, true}},   // 8 h
      {22, 132, LimitArrow{196, true}},   // equal to HIGH is not above: 14 h
      {24, 140, std::nullopt},           {2, 140, std::nullopt},
  };
  for (const Case& c : cases) {
    IndexRecord record = record_of_type(c.type);
    record.high_limit = 132.0f;
    record.rms_maximum = c.rms_maximum;
    EXPECT_EQ(limit_arrow(record), c.arrow) << c.type << " " << c.rms_maximum;
  }
}

// With 120.06, rounding to one decimal would give 120.1, but cutting keeps "120.0". The five
// characters include sign and point, so -3.2 keeps two decimals and 12345.6 loses its point.
// Values between 0 and 1 drop the leading zero, while 0 itself keeps it.
TEST(RmsSummary, ValuesAreCutNotRounded) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {120.06f, "120.0"}, {5.0f, "5.000"},  {118.39f, "118.3"}, {0.5f, ".5000"},
      {0.7f, ".7000"},    {-3.2f, "-3.20"}, {0.0f, "0.000"},    {12345.6f, "12345"},
  };
  for (const Case& c : cases) EXPECT_EQ(cut_rms_text(c.value), c.text) << c.value;
}

// The result keeps its sign; only the comparison uses magnitudes.
TEST(RmsSummary, WorstImpulseTakesTheLargerMagnitudeAndTiesKeepThePositivePeak) {
  EXPECT_EQ(worst_impulse(250.0f, -300.0f), -300.0f);
  EXPECT_EQ(worst_impulse(250.0f, -250.0f), 250.0f);
  EXPECT_EQ(worst_impulse(250.0f, -100.0f), 250.0f);
}

// The fixed length matters because the slices further down address the text by position. The phase
// is right-aligned in three characters, so 90 and 270 take the same space.
TEST(RmsSummary, WholeLine) {
  IndexRecord record = record_of_type(database::kTypeWaveform);
  record.previous_rms = 120.06f;
  record.rms_minimum = 118.3f;
  record.rms_maximum = 121.0f;
  record.impulse_peak_positive = 250.0f;
  record.impulse_peak_negative = -100.0f;
  record.impulse_phase = 90;
  std::string text = rms_summary_text(record);
  EXPECT_EQ(text, "Vrms: Prev=120.0, Min=118.3, Max=121.0   -   Worst Imp=   250 Vpk,  90 deg");
  EXPECT_EQ(text.size(), kRmsSummaryLength);

  // The unit letter of the impulse changes with the channel units, and the peak of -300 now
  // outweighs +250. The slice from 39 skips the RMS values and the first blank after them.
  record.channel_units = "Amps   ";
  record.impulse_peak_negative = -300.0f;
  record.impulse_phase = 270;
  EXPECT_EQ(rms_summary_text(record).substr(39), "  -   Worst Imp=  -300 Apk, 270 deg");

  // A long impulse text keeps its first five characters.
  record.impulse_peak_negative = -1234.5678f;
  // Position 56 is where the five-character impulse field starts; cutting there keeps the units
  // and phase in place.
  EXPECT_EQ(rms_summary_text(record).substr(56, 5), "-1234");
}

// The letter moves one column to the right per channel, from A to D, while the setup, date and
// time stay where they are. Sensor channel '1' is shown as S1. Types 0 and 9 leave out channel and
// setup, and blanks fill their space.
TEST(HeaderLine, ChannelColumnsAndPiecesByType) {
  struct Case {
    int type;
    int channel;
    const char* line;  // the pieces joined, from column 4
  };
  const Case cases[] = {
      {2, 'A', "Event Number 12       Channel A      Setup 2      07/04/98     12:00:00"},
      {17, 'B', "Event Number 12       Channel  B     Setup 2      07/04/98     12:00:00"},
      {2, 'D', "Event Number 12       Channel    D   Setup 2      07/04/98     12:00:00"},
      {1, '1', "Event Number 12       Channel S1     Setup 2      07/04/98     12:00:00"},
      {9, 'A', "Event Number 12                                   07/04/98     12:00:00"},
      {0, 'A', "Event Number 12                                   07/04/98     12:00:00"},
  };
  for (const Case& c : cases) {
    IndexRecord record = record_of_type(c.type);
    record.channel = c.channel;
    std::string joined;
    // Tracks where the next piece has to start. Any gap or overlap fails, so blanks between the
    // texts must be part of the pieces themselves.
    int column = 4;
    for (const HeaderPiece& piece : header_line_pieces(record)) {
      EXPECT_EQ(piece.column, column) << "pieces must follow each other";
      joined += piece.text;
      column += static_cast<int>(piece.text.size());
      if (piece.channel_colour) {
        EXPECT_EQ(piece.column, header_channel_column(c.channel));
      }
    }
    EXPECT_EQ(joined, c.line) << c.type;
  }
}

}  // namespace
}  // namespace qvr::display
