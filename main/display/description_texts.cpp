/*
 * Turns an event's index record into the texts and the arrow that describe it, and draws nothing
 * itself. The event type selects the wording; the RMS limit types share one helper, which also
 * takes an optional block holding the extreme value and its time. Numbers are printed through
 * pictures whose width and decimals are worked out first from the waveform scale or from the value
 * itself. The results are lines with a row and column, an arrow start and direction, and a summary
 * of fixed length, all left to the caller to place on the screen.
 */
#include "main/display/description_texts.h"

#include <cmath>

#include "common/analyzer/encodings.h"
#include "common/basic_text.h"
#include "common/day_number.h"
#include "common/print_picture.h"
#include "common/time_text.h"
#include "main/display/event_description.h"

namespace qvr::display {
namespace {

using database::IndexRecord;

constexpr int kCharHeight = 14;

// The system's decimal text of a number without its leading sign position.
std::string bare_number_text(double value) {
  std::string text = number_text(value);
  // Only a blank is removed. A minus sign stays and counts in the widths taken from this text.
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

// A value cut toward minus infinity at 4 decimals, in single precision as the stored values.
float cut_to_four_decimals(float value) {
  // Negative values move away from zero: -0.00005 scales to -0.5, is floored to -1 and becomes
  // -0.0001.
  float scaled = std::floor(value * 10000.0f);
  return scaled / 10000.0f;
}

// -1 in the first value marks an initial event, which has no earlier value to show. It is exact in
// single precision, so plain equality works.
bool is_initial(float value) { return value == -1.0f; }

std::string rms_title(int type) {
  switch (type) {
    case 19:
    case 20:
      return "== NORMAL ==";
    default:
      return "== OUT OF LIMITS ==";
  }
}

// The titles are 12 and 19 characters long; starting at 20 and 17 puts both around the same middle
// column.
int rms_title_column(int type) { return type == 19 || type == 20 ? 20 : 17; }

// The row 15 picture of an RMS limit event; the value after the units word is the extreme
// value (19, 20) or the sensitivity (21, 22).
std::string change_picture(int type, const std::string& values) {
  // The field between the backslashes is seven characters wide, the length of both CURRENT and
  // VOLTAGE. The padding differs by one blank between MAX or MIN and Sens, so the numbers after
  // them start in the same column.
  switch (type) {
    case 17:
      return "\\     \\ Increase";
    case 18:
      return "\\     \\ Decrease";
    case 19:
      return "\\     \\ Decrease         MAX: " + values;
    case 20:
      return "\\     \\ Increase         MIN: " + values;
    case 21:
      return "\\     \\ Decrease        Sens: " + values;
    case 22:
      return "\\     \\ Increase        Sens: " + values;
    default:
      return {};
  }
}

void add_rms_limit_lines(const IndexRecord& record, const std::optional<ExtremeBlock>& extreme,
                         std::vector<PlacedText>& lines) {
  const std::string picture = value_picture(record.waveform_scale, record.channel_units);
  const std::string word = units_word(record.channel_units);
  lines.push_back({5, rms_title_column(record.type), rms_title(record.type)});
  lines.push_back({9, 5, print_picture(picture, record.high_limit)});
  lines.push_back({11, 5, print_picture(picture, record.low_limit)});

  std::string change = change_picture(record.type, picture);
  if (record.type == 19 || record.type == 20) {
    // Without the block only the units word is passed, although the picture still holds a number
    // field, and the date and time lines further down are left out too.
    if (extreme) {
      lines.push_back({15, 6, print_picture(change, {word, extreme->value})});
    } else {
      lines.push_back({15, 6, print_picture(change, {word})});
    }
  } else if (record.type == 21 || record.type == 22) {
    lines.push_back(
        {15, 6, print_picture(change, {word, static_cast<double>(record.sensitivity)})});
  } else {
    lines.push_back({15, 6, print_picture(change, {word})});
  }
  lines.push_back({16, 6, print_picture("  to:" + picture, record.rms_value)});

  // Column 31 is where MAX or MIN begins in row 15: column 6 plus 25 characters. The day is
  // converted from the analyzer's count to the program's before it is formatted.
  if ((record.type == 19 || record.type == 20) && extreme) {
    lines.push_back({16, 31, date_text(program_day_from_analyzer(extreme->analyzer_day))});
    lines.push_back({17, 31, "at: " + time_text_seconds(extreme->hundredths)});
  }
}

}  // namespace

std::string value_picture(float waveform_scale, std::string_view channel_units) {
  // Two characters of the number's text are not decimals: the sign position and the point. A scale
  // written as " .01" has four characters and gives two decimals. The clamps keep the count
  // between 0 and 3.
  int decimals = static_cast<int>(number_text(static_cast<double>(waveform_scale)).size()) - 2;
  if (decimals > 3) decimals = 3;
  if (decimals < 0) decimals = 0;
  std::string digits = "######." + std::string(static_cast<std::size_t>(decimals), '#');
  // The last six characters are kept, so decimals take room from the whole part: two give ###.##
  // and three give ##.###.
  std::string picture = digits.substr(digits.size() - 6);
  // Only zero decimals leave the point in last place. The added blank pushes it out of the six
  // characters, so #####. becomes a blank and five digits.
  if (picture[5] == '.') picture = " " + picture;
  picture = picture.substr(0, 6);
  char letter = channel_units.empty() ? ' ' : channel_units.front();
  // Six characters, a blank, the unit letter and rms make eleven, the same width for every scale.
  picture += std::string(" ") + letter + "rms";
  picture.resize(11, ' ');
  return picture;
}

std::string units_word(std::string_view channel_units) {
  // Anything not starting with A counts as voltage, an empty units text included.
  return !channel_units.empty() && channel_units.front() == 'A' ? "CURRENT" : "VOLTAGE";
}

std::string frequency_value_text(float hertz) {
  // Exactly 45.0 and 65.0 are still printed as numbers; only values beyond them turn into the
  // bound.
  if (hertz < 45.0f) return "<45.0 Hz";
  if (hertz > 65.0f) return ">65.0 Hz";
  return print_picture("##.# Hz", hertz);
}

std::string sensor_value_picture(float value) {
  // One place per character of the whole part: 12.5 gives ##.## and a blank. For -3.5 the floor is
  // -4, whose two characters leave room for the minus sign.
  double whole = std::floor(static_cast<double>(value));
  std::size_t width = bare_number_text(whole).size();
  return std::string(width, '#') + ".## ";
}

std::optional<ExtremeBlock> decode_extreme_block(ByteView bytes) {
  // The size is checked before any read; a short block yields no value, and the description is
  // then built without the extreme. The fields are little-endian, and bytes 2 to 5 are passed
  // over.
  if (!bytes.has(0, kExtremeBlockSize)) return std::nullopt;
  ExtremeBlock block;
  block.value = analyzer::compact_value(bytes.le16(0));
  block.analyzer_day = bytes.le32s(6);
  block.hundredths = bytes.le32s(10);
  return block;
}

std::vector<PlacedText> description_lines(const IndexRecord& record,
                                          const std::optional<ExtremeBlock>& extreme) {
  std::vector<PlacedText> lines;
  switch (record.type) {
    case database::kTypeFrequency:
      if (is_initial(record.value1)) {
        lines.push_back({5, 8, "== INITIAL FREQUENCY EVENT =="});
        lines.push_back(
            {7, 5, "Value when setup activated: " + frequency_value_text(record.value2)});
      } else {
        lines.push_back({5, 8, "Frequency changed"});
        lines.push_back({7, 5,
                         print_picture("from ##.# Hz to ", record.value1) +
                             frequency_value_text(record.value2)});
      }
      break;
    case database::kTypeSensor: {
      // The channel is a character code, so 49 prints as S1.
      std::string channel(1, static_cast<char>(record.channel));
      bool initial = is_initial(record.value1);
      lines.push_back(
          {5, 5, "Sensor Channel S" + channel + (initial ? " initial event." : " value changed")});
      std::string text;
      if (initial) {
        text = print_picture("Value when setup activated = " + sensor_value_picture(record.value2),
                             record.value2);
      } else {
        // Each value gets its own picture because the two may differ in the number of whole
        // digits. The blank ending the picture separates the number from the word or units after
        // it.
        text = print_picture("from " + sensor_value_picture(record.value1), record.value1) +
               print_picture("to " + sensor_value_picture(record.value2), record.value2);
      }
      lines.push_back({7, 5, text + record.units_text});
      break;
    }
    case database::kTypePowerOn:
      lines.push_back(
          {5, 5,
           record.value2 == 256.0f ? "== 433 MONITORING ON ==" : "== 433 SYSTEM POWER ON =="});
      break;
    case database::kTypePowerOff:
      lines.push_back(
          {5, 5,
           record.value2 == 256.0f ? "== 433 MONITORING OFF ==" : "== 433 SYSTEM POWER OFF =="});
      break;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
      add_rms_limit_lines(record, extreme, lines);
      break;
    case 24: {
      const std::string picture = value_picture(record.waveform_scale, record.channel_units);
      lines.push_back({5, 5, "== INITIAL RMS EVENT =="});
      // The three labels are padded to twelve characters and share one picture, so their numbers
      // stand under each other.
      lines.push_back({7, 5, print_picture("HIGH Limit: " + picture, record.high_limit)});
      lines.push_back({8, 5, print_picture("LOW Limit:  " + picture, record.low_limit)});
      lines.push_back({9, 5, print_picture("Sensitivity:" + picture, record.sensitivity)});
      lines.push_back(
          {11, 5, print_picture("Value when setup activated:" + picture, record.rms_value)});
      break;
    }
    case 26:
      lines.push_back({5, 5, "== HIGH LIMIT TO LOW LIMIT CROSSED =="});
      break;
    case 27:
      lines.push_back({5, 5, "== LOW LIMIT TO HIGH LIMIT CROSSED =="});
      break;
    // An unlisted type gives an empty list, not an error.
    default:
      break;
  }
  return lines;
}

// The range must match the types that limit_arrow() answers and that add_rms_limit_lines()
// describes.
bool has_limit_diagram(int type) { return type >= 17 && type <= 22; }

std::optional<LimitArrow> limit_arrow(const IndexRecord& record) {
  // Start heights in tenths of a character height: the stem runs 2.5 heights from there.
  auto at = [](int tenths, bool up) { return LimitArrow{tenths * kCharHeight / 10, up}; };
  // Used only by types 21 and 22, to choose between two start heights. A maximum equal to the
  // limit does not count as above it.
  bool above_high = record.rms_maximum > record.high_limit;
  switch (record.type) {
    case 17:
      // 95 tenths of 14 give 133. Multiplying before dividing keeps the tenths in integer
      // arithmetic. Types 17 and 18 start at the same height and differ only in direction.
      return at(95, true);
    case 18:
      return at(95, false);
    case 19:
      return at(70, false);
    case 20:
      return at(120, true);
    case 21:
      return above_high ? at(55, false) : at(115, false);
    case 22:
      return above_high ? at(80, true) : at(140, true);
    default:
      return std::nullopt;
  }
}

std::string cut_rms_text(float value) {
  std::string text = bare_number_text(static_cast<double>(cut_to_four_decimals(value)));
  // The point is added first so that the zeros extend the fraction and not the whole number: 120
  // becomes 120.00000 and is cut to 120.0. The result is five characters long for any value.
  if (text.find('.') == std::string::npos) text += ".";
  text += "00000";
  return text.substr(0, 5);
}

float worst_impulse(float peak_positive, float peak_negative) {
  // Magnitudes are compared but the signed peak is returned; on a tie the positive peak wins.
  return std::fabs(peak_negative) > std::fabs(peak_positive) ? peak_negative : peak_positive;
}

std::string rms_summary_text(const IndexRecord& record) {
  std::string units(1, record.channel_units.empty() ? ' ' : record.channel_units.front());
  std::string text = units + "rms: Prev=" + cut_rms_text(record.previous_rms) +
                     ", Min=" + cut_rms_text(record.rms_minimum) +
                     ", Max=" + cut_rms_text(record.rms_maximum);

  std::string impulse = bare_number_text(static_cast<double>(cut_to_four_decimals(
      worst_impulse(record.impulse_peak_positive, record.impulse_peak_negative))));
  // Cutting to five first keeps the subtraction in the next line from wrapping below zero. Unlike
  // the RMS values, the impulse gets no zeros appended and is aligned to the right with blanks.
  if (impulse.size() > 5) impulse.resize(5);
  impulse = std::string(5 - impulse.size(), ' ') + impulse;

  std::string phase = std::to_string(record.impulse_phase);
  // Longer texts are left as they are, since the unsigned subtraction would wrap for them.
  if (phase.size() < 3) phase = std::string(3 - phase.size(), ' ') + phase;

  text += "   -   Worst Imp= " + impulse + " " + units + "pk, " + phase + " deg";
  // Pads a short line with blanks and cuts a long one, so the length does not depend on the
  // values.
  text.resize(kRmsSummaryLength, ' ');
  return text;
}

}  // namespace qvr::display
