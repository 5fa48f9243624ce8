/*
 * Turns the text of a printer description into a PrinterDescription, one line at a time. The
 * string reader and the file reader both stop at Ctrl-Z and hand each line to
 * apply_description_line, which finds the key, takes what follows the first equals sign and stores
 * it in the matching field. Lines take effect in the order they come: a later one replaces an
 * earlier one, except INIT lines, which append. No malformed line is reported; it is ignored, or
 * read as zero or an empty list.
 */
#include "launcher/printer_description.h"

#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>

namespace qvr::launcher {
namespace {

enum class Key {
  Description,
  BandHeight,
  CmykFilter,
  ColorPlanes,
  BitReverse,
  Init,
  BandBegin,
  BandEnd,
  PictureEnd,
  BandYellow,
  BandMagenta,
  BandCyan,
};

// Names stand in upper case because the line is upper-cased before the comparison. No name is the
// start of another at present; a new key that begins with an existing name has to stand before it
// in the table.
struct KeyName {
  std::string_view name;
  Key key;
};

// Matched in this order: the first key the line starts with wins.
constexpr std::array<KeyName, 12> kKeys{{
    {"DESCRIPTION", Key::Description},
    {"BANDHEIGHT", Key::BandHeight},
    {"CMYKFILTER", Key::CmykFilter},
    {"COLORPLANES", Key::ColorPlanes},
    {"BITREVERSE", Key::BitReverse},
    {"INIT", Key::Init},
    {"BANDBEGIN", Key::BandBegin},
    {"BANDEND", Key::BandEnd},
    {"PICTUREEND", Key::PictureEnd},
    {"BANDYELLOW", Key::BandYellow},
    {"BANDMAGENTA", Key::BandMagenta},
    {"BANDCYAN", Key::BandCyan},
}};

// A DOS text file may end with Ctrl-Z; nothing after it belongs to the text.
constexpr char kEndOfText = '\x1A';

// The carriage return counts as blank, so a line ending in CR LF leaves no CR at the end of its
// value.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string upper(std::string_view text) {
  std::string out(text);
  // toupper is undefined for negative values, and characters above 127 are negative where char is
  // signed.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A decimal number at the start of the text (blanks first, then an optional sign and the
// digits); nullopt when no digit follows. Large values keep their low bits only.
std::optional<long> leading_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  unsigned long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Masking at each digit keeps the value within 32 bits however long the number is: 4294967301
    // becomes 5.
    value = (value * 10 + static_cast<unsigned long>(text[i] - '0')) & 0xFFFFFFFFul;
  }
  // Without bit 31 the magnitude fits a 32-bit long and an int, so neither the minus sign nor
  // integer_value's cast can overflow.
  const auto magnitude = static_cast<long>(value & 0x7FFFFFFFul);
  return negative ? -magnitude : magnitude;
}

// Text without a number gives 0, not the field's default: BANDHEIGHT=eight sets 0, which selects
// 8-row bands.
int integer_value(std::string_view value) {
  const std::optional<long> number = leading_number(value);
  if (!number) return 0;
  return static_cast<int>(*number);
}

// The bytes of a list value, appended to `out` up to `limit` bytes in all.
void append_byte_list(std::string_view value, std::vector<std::uint8_t>& out, std::size_t limit) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = value.find(',', start);
    // The split comes before the quotes are looked at, so a comma cannot stand inside quoted text;
    // it has to be given as the number 44.
    std::string_view item = value.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    // Also reached after a trailing comma and for a value that is empty from the start.
    if (item.empty()) return;
    if (item.front() == '\'') {
      // The characters between the first and the last character of the item.
      if (item.size() > 2) {
        for (char c : item.substr(1, item.size() - 2)) {
          if (out.size() < limit) out.push_back(static_cast<std::uint8_t>(c));
        }
      }
    } else if (const std::optional<long> number = leading_number(item)) {
      // 300 gives 44 and -1 gives 255. Bytes beyond the limit are dropped without an error.
      if (out.size() < limit) out.push_back(static_cast<std::uint8_t>(*number & 0xFF));
    }
    if (comma == std::string_view::npos) return;
    start = comma + 1;
  }
}

void replace_byte_list(std::string_view value, std::vector<std::uint8_t>& out, std::size_t limit) {
  // Clearing first lets the limit count this line alone; a key with no value leaves the list
  // empty.
  out.clear();
  append_byte_list(value, out, limit);
}

}  // namespace

void apply_description_line(PrinterDescription& d, std::string_view line) {
  line = line.substr(0, kDescriptionLineMaxLength);
  // The comment goes before the equals sign and the switch words are looked for, so neither is
  // found inside it. Quotes do not protect two slashes in a row; '/','/' gives them as separate
  // items.
  if (const std::size_t comment = line.find("//"); comment != std::string_view::npos) {
    line = line.substr(0, comment);
  }
  while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);

  const std::string head = upper(line.substr(0, kKeyMatchLength));
  const KeyName* match = nullptr;
  for (const KeyName& k : kKeys) {
    if (std::string_view(head).starts_with(k.name)) {
      match = &k;
      break;
    }
  }
  // Empty lines, comment lines and lines with a blank before the key end here and change nothing.
  if (match == nullptr) return;

  // Only the first equals sign separates; later ones belong to the value. Without one the value is
  // empty, so a number becomes 0 and a list other than INIT is cleared.
  const std::size_t equals = line.find('=');
  const std::string_view value =
      equals == std::string_view::npos ? std::string_view{} : line.substr(equals + 1);
  // Switches are judged on the whole line, not the value: BITREVERSE alone is on, while
  // BITREVERSE=10 is off because of its 0. A switch key's own name must therefore hold neither OFF
  // nor 0.
  const std::string whole = upper(line);
  const bool switch_on =
      whole.find("OFF") == std::string::npos && whole.find('0') == std::string::npos;

  switch (match->key) {
    case Key::Description:
      d.description = std::string(value.substr(0, kDescriptionMaxLength));
      break;
    case Key::BandHeight:
      d.band_height = integer_value(value);
      break;
    case Key::CmykFilter:
      d.cmyk_filter = switch_on;
      break;
    case Key::ColorPlanes:
      d.colour_planes = integer_value(value);
      break;
    case Key::BitReverse:
      d.bit_reverse = switch_on;
      break;
    case Key::Init:
      // The limit covers all INIT lines together, since the bytes already collected count towards
      // it.
      append_byte_list(value, d.init, kSequenceMaxBytes);
      break;
    case Key::BandBegin:
      replace_byte_list(value, d.band_begin, kSequenceMaxBytes);
      break;
    case Key::BandEnd:
      replace_byte_list(value, d.band_end, kSequenceMaxBytes);
      break;
    case Key::PictureEnd:
      replace_byte_list(value, d.picture_end, kSequenceMaxBytes);
      break;
    case Key::BandYellow:
      replace_byte_list(value, d.band_yellow, kInkSequenceMaxBytes);
      break;
    case Key::BandMagenta:
      replace_byte_list(value, d.band_magenta, kInkSequenceMaxBytes);
      break;
    case Key::BandCyan:
      replace_byte_list(value, d.band_cyan, kInkSequenceMaxBytes);
      break;
  }
}

PrinterDescription parse_printer_description(std::string_view text) {
  if (const std::size_t end = text.find(kEndOfText); end != std::string_view::npos) {
    text = text.substr(0, end);
  }
  PrinterDescription description;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    apply_description_line(description, text.substr(start, end - start));
    start = end + 1;
  }
  return description;
}

DescriptionLoad load_printer_description(const std::filesystem::path& path,
                                         PrinterDescription& description) {
  // The reset comes before any check, so a failed load leaves no setting of the previous printer
  // behind.
  description = PrinterDescription{};
  std::error_code ec;
  // A directory is ruled out first because some systems let a stream open one. The error code
  // keeps the test from throwing.
  if (path.empty() || std::filesystem::is_directory(path, ec)) return DescriptionLoad::NotOpened;
  std::ifstream in(path, std::ios::binary);
  if (!in) return DescriptionLoad::NotOpened;
  // Line by line, keeping only what a line can hold, so any file size costs little memory.
  std::string line;
  bool line_full = false;
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
    const char c = *it;
    if (c == kEndOfText) break;
    if (c == '\n') {
      apply_description_line(description, line);
      line.clear();
      line_full = false;
      continue;
    }
    // Once the line is full, its remaining characters are skipped until the line break, which
    // makes room for the next line.
    if (!line_full) line.push_back(c);
    line_full = line.size() >= kDescriptionLineMaxLength;
  }
  // The last line may end at the end of the file or at Ctrl-Z, without a line break.
  if (!line.empty()) apply_description_line(description, line);
  return DescriptionLoad::Loaded;
}

}  // namespace qvr::launcher
