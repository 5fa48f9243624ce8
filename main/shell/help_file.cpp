/*
 * Reads, shows, changes, builds and checks the binary help file. The file starts with E30 and a
 * topic table, holds the default frequency as text in bytes 509 to 512, and has pages that the
 * table points to. find_page is the one place that decodes a table entry, used both for showing a
 * topic and for the strict check. Showing is tolerant and turns damage into an alert, while
 * check_help_image names the first fault it finds. Building goes from parsed source pages to an
 * image, which must pass that same check before it is returned.
 */
#include "main/shell/help_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/basic_text.h"

namespace qvr::shell {
namespace {

// Reading stops at the first such byte after a page's header, so page text must not contain it;
// the builder refuses lines that do.
constexpr std::uint8_t kPageEnd = 0x1A;
// The line count and width are stored with this added: a page of 10 lines and 40 columns begins
// with the bytes 42 and 72.
constexpr int kPageByteBias = 32;
// The builder keeps every page wide enough for the "Resume" button at column 3.
constexpr int kHelpPageMinWidth = 12;
constexpr std::string_view kHelpNotWrittenText = "File 433QVR.HLP could not be written.";

HelpAlert damaged_alert() { return {std::string(kHelpDamagedText), {12, 20, 14, 60}, true}; }
HelpAlert not_yet_alert() { return {std::string(kHelpNotYetText), {12, 23, 14, 57}, false}; }

// A page found through the topic table; offsets are 0-based.
struct PageSpan {
  std::size_t header = 0;  // the line-count byte
  int lines = 0;
  int width = 0;
  std::size_t text_begin = 0;  // first byte of the first line
  std::size_t end = 0;         // the 1Ah that ends the page
};
struct NoPage {};
struct DamagedEntry {
  std::string reason;
};
using TopicEntry = std::variant<PageSpan, NoPage, DamagedEntry>;

// Each topic has 3 bytes in the table: a check byte equal to the topic number, then the page
// position with its high byte first. Topic 1 is at offsets 4 to 6 and topic 19 at 58 to 60. The
// bounds are tested before each read, so a cut or damaged image ends in a DamagedEntry with its
// reason.
TopicEntry find_page(ByteView image, int topic) {
  const std::size_t check_offset = 3 * static_cast<std::size_t>(topic) + 1;
  if (!image.has(check_offset, 3)) return DamagedEntry{"the topic table is cut off"};
  if (image.u8(check_offset) != topic) return DamagedEntry{"wrong check byte"};
  // Positions count from 1, which leaves 0 free to mean that the topic has no page. The
  // subtraction below is valid only after that test.
  const std::size_t position = image.be16(check_offset + 1);
  if (position == 0) return NoPage{};
  PageSpan span;
  span.header = position - 1;
  if (!image.has(span.header, 2)) return DamagedEntry{"page position outside the file"};
  // A stored byte below 32 gives a negative number here, which the range tests below refuse.
  span.lines = image.u8(span.header) - kPageByteBias;
  span.width = image.u8(span.header + 1) - kPageByteBias;
  if (span.lines < 1 || span.lines > kHelpWindowMaxLines) {
    return DamagedEntry{"line count outside 1 to " + std::to_string(kHelpWindowMaxLines)};
  }
  if (span.width < 1 || span.width > kHelpWindowMaxWidth) {
    return DamagedEntry{"width outside 1 to " + std::to_string(kHelpWindowMaxWidth)};
  }
  span.text_begin = span.header + 2;
  const auto bytes = image.span();
  // The header test above guarantees that the text begins no later than the end of the image, so
  // the search starts from a valid position.
  const auto end = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(span.text_begin),
                             bytes.end(), kPageEnd);
  if (end == bytes.end()) return DamagedEntry{"page without its end mark"};
  span.end = static_cast<std::size_t>(end - bytes.begin());
  return span;
}

// The lines of a page's text, split at LF with a CR before it removed. A line end at the very
// end does not start another line.
std::vector<std::string> split_lines(ByteView image, const PageSpan& span) {
  std::vector<std::string> lines;
  std::string line;
  // Tells a last line without a line end from no line at all: "A\r\nB" gives two lines, "A\r\n"
  // gives one. An empty line that has its own LF is still kept.
  bool open = false;
  for (std::size_t i = span.text_begin; i < span.end; ++i) {
    const char c = static_cast<char>(image.u8(i));
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      // A string that has been moved from has an unspecified value, so it is emptied before the
      // next line is collected.
      line.clear();
      open = false;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}

// The top bit of the three bytes is ignored, so C5h counts as "E" just like 45h.
bool is_e30(ByteView image) {
  return image.has(0, 3) && (image.u8(0) & 0x7F) == 'E' && (image.u8(1) & 0x7F) == '3' &&
         (image.u8(2) & 0x7F) == '0';
}

Status write_frequency_field(const std::filesystem::path& path, std::string_view field) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return make_error(std::string(kHelpMissingText));
  const auto size = std::filesystem::file_size(path, ec);
  // The error code has to be tested too, because file_size returns the largest possible number
  // when it fails. The size test makes sure that the write stays inside the file and does not
  // lengthen it.
  if (ec || size < kFrequencyFieldOffset + kFrequencyFieldWidth) {
    return make_error(std::string(kHelpDamagedText));
  }
  // Opened for update, so the file is neither created nor cut.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  if (!file) return make_error(std::string(kHelpNotWrittenText));
  file.seekp(static_cast<std::streamoff>(kFrequencyFieldOffset));
  // The text is filled or cut to exactly the field's width, so old digits do not remain and the
  // bytes after the field are not overwritten.
  const std::string padded =
      (std::string(field) + std::string(kFrequencyFieldWidth, ' ')).substr(0, kFrequencyFieldWidth);
  file.write(padded.data(), static_cast<std::streamsize>(padded.size()));
  // Closing writes out what is still buffered. The stream is tested afterwards so that an error at
  // that point is reported too.
  file.close();
  if (!file) return make_error(std::string(kHelpNotWrittenText));
  return Status::success();
}

Error topic_error(int topic, std::string_view reason) {
  return make_error("help topic " + std::to_string(topic) + ": " + std::string(reason));
}

}  // namespace

HelpAlert help_missing_alert() { return {std::string(kHelpMissingText), {12, 17, 14, 62}, true}; }

// Centres the page on the screen with two rows more than its lines. For 10 lines of 40 columns,
// top is 7, left 21, bottom 18 and right 60: 12 rows and exactly 40 columns. With an odd line
// count the division rounds the top row down.
TextArea help_window_area(int lines, int width) {
  TextArea area;
  area.top_row = (24 - lines) / 2;
  area.left_column = (80 - width) / 2 + 1;
  area.bottom_row = area.top_row + lines + 1;
  area.right_column = area.left_column + width - 1;
  return area;
}

// number_text puts a space before a positive number, so 600 becomes " 600" and fills the four
// bytes.
std::string frequency_field_text(int tenths) {
  std::string text = number_text(static_cast<long>(tenths));
  text.resize(kFrequencyFieldWidth, ' ');
  return text;
}

// A file that cannot be opened and one that does not begin with E30 give the same message. Pages
// are not examined here; a damaged one is noticed when its topic is shown.
Result<HelpFile> HelpFile::load(const std::filesystem::path& program_directory) {
  const std::filesystem::path path = program_directory / kHelpFileName;
  std::ifstream in(path, std::ios::binary);
  if (!in) return make_error(std::string(kHelpMissingText));
  // The extra parentheses keep this line from being read as the declaration of a function.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (!is_e30(ByteView(bytes))) return make_error(std::string(kHelpMissingText));
  return HelpFile(std::move(bytes), path);
}

HelpFile::HelpFile(std::vector<std::uint8_t> bytes, std::filesystem::path file)
    : bytes_(std::move(bytes)), file_(std::move(file)) {}

// Topic 0 is answered with a beep. Topics outside the table and topics without a page both give
// the "not yet" alert, and an entry that find_page cannot decode gives the damage alert.
HelpView HelpFile::show(int topic) const {
  if (topic == 0) return HelpBeep{};
  if (topic < 0 || topic > kHelpTableTopics) return not_yet_alert();
  const ByteView image(bytes_);
  const TopicEntry entry = find_page(image, topic);
  if (std::holds_alternative<NoPage>(entry)) return not_yet_alert();
  if (std::holds_alternative<DamagedEntry>(entry)) return damaged_alert();
  const PageSpan& span = std::get<PageSpan>(entry);

  HelpPage page;
  page.topic = topic;
  // The window takes its size from the stored header and not from the text, so the lines are
  // fitted to it below.
  page.window = help_window_area(span.lines, span.width);
  page.lines = split_lines(image, span);
  // The window has room for the stored line count and width only; more is never drawn.
  if (page.lines.size() > static_cast<std::size_t>(span.lines))
    page.lines.resize(static_cast<std::size_t>(span.lines));
  for (std::string& line : page.lines) {
    if (line.size() > static_cast<std::size_t>(span.width))
      line.resize(static_cast<std::size_t>(span.width));
  }
  // The button goes on the last row of the window: for 10 lines the window has 12 rows, and this
  // is 12.
  page.resume_line = span.lines + 2;
  return page;
}

// Always gives a usable frequency. A file too short for the field, or a value that is not above 0,
// gives the built-in default, while other values are pulled into 450 to 650: " 700" becomes 650
// tenths, or 65 Hz.
int HelpFile::default_frequency_tenths() const {
  const ByteView image(bytes_);
  if (!image.has(kFrequencyFieldOffset, kFrequencyFieldWidth)) return kDefaultFrequencyTenths;
  const double value = basic_val(image.text(kFrequencyFieldOffset, kFrequencyFieldWidth));
  if (!(value > 0)) return kDefaultFrequencyTenths;
  // The upper bound is applied before rounding because lround has no defined result for a value
  // that does not fit in a long.
  const long tenths = std::lround(std::min(value, 100000.0));
  return static_cast<int>(
      std::clamp<long>(tenths, kLowestFrequencyTenths, kHighestFrequencyTenths));
}

Status HelpFile::set_default_frequency(int tenths) {
  if (tenths < kLowestFrequencyTenths || tenths > kHighestFrequencyTenths) {
    return make_error("Default frequency must be 45 to 65 Hz.");
  }
  if (bytes_.size() < kFrequencyFieldOffset + kFrequencyFieldWidth)
    return make_error(std::string(kHelpDamagedText));
  const std::string field = frequency_field_text(tenths);
  // The image in memory changes before the file does. If the write then fails, the error is
  // returned while this object already gives the new frequency.
  std::copy(field.begin(), field.end(),
            bytes_.begin() + static_cast<std::ptrdiff_t>(kFrequencyFieldOffset));
  // An object without a path has no file behind it, so the change in memory is the whole job.
  if (file_.empty()) return Status::success();
  return write_frequency_field(file_, field);
}

// Changes the field directly on disk without loading the file; a HelpFile loaded earlier keeps its
// old value.
Status store_frequency_field(const std::filesystem::path& program_directory,
                             std::string_view field) {
  return write_frequency_field(program_directory / kHelpFileName, field);
}

// Turns one source text into page lines. Trailing spaces and empty lines at the end are dropped,
// since they would widen or lengthen the window, but empty lines inside the page stay. A CR before
// the LF is accepted.
Result<HelpSourcePage> parse_help_source(int topic, std::string_view text) {
  HelpSourcePage page;
  page.topic = topic;
  std::size_t start = 0;
  int line_number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (char c : line) {
      // Bytes from 80h up are refused whether char is signed or not: they are either negative or
      // above 7Eh. Tabs are refused as well.
      if (c < 0x20 || c > 0x7E) {
        return topic_error(topic, "line " + std::to_string(line_number) +
                                      " holds a character other than printable ASCII");
      }
    }
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    page.lines.emplace_back(line);
    start = end + 1;
  }
  while (!page.lines.empty() && page.lines.back().empty()) page.lines.pop_back();
  return page;
}

Result<std::vector<std::uint8_t>> build_help_image(std::span<const HelpSourcePage> pages,
                                                   int default_frequency_tenths) {
  if (default_frequency_tenths < kLowestFrequencyTenths ||
      default_frequency_tenths > kHighestFrequencyTenths) {
    return make_error("default frequency outside 450 to 650 tenths of a hertz");
  }
  // Indexed by topic number with slot 0 unused. It finds duplicates and lets the pages come in any
  // order, while the image is written in topic order. The pointers refer to the caller's pages.
  std::vector<const HelpSourcePage*> by_topic(kHelpTableTopics + 1, nullptr);
  for (const HelpSourcePage& page : pages) {
    if (page.topic < 1 || page.topic > kHelpTableTopics)
      return topic_error(page.topic, "topics are 1 to 19");
    if (by_topic[static_cast<std::size_t>(page.topic)] != nullptr)
      return topic_error(page.topic, "given twice");
    if (page.lines.empty()) return topic_error(page.topic, "the page has no lines");
    if (page.lines.size() > static_cast<std::size_t>(kHelpPageMaxLines)) {
      return topic_error(page.topic, std::to_string(page.lines.size()) + " lines, at most " +
                                         std::to_string(kHelpPageMaxLines) + " fit the window");
    }
    std::size_t width = 0;
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
      const std::string& line = page.lines[i];
      if (line.size() > static_cast<std::size_t>(kHelpPageMaxWidth)) {
        return topic_error(page.topic, "line " + std::to_string(i + 1) + " has " +
                                           std::to_string(line.size()) + " columns, at most " +
                                           std::to_string(kHelpPageMaxWidth) + " fit");
      }
      // These characters would break the format: CR and LF separate lines, and 1Ah would end the
      // page early.
      if (line.find_first_of(std::string_view("\r\n\x1A", 3)) != std::string::npos) {
        return topic_error(page.topic,
                           "line " + std::to_string(i + 1) + " holds a line end or end mark");
      }
      width = std::max(width, line.size());
    }
    if (width < static_cast<std::size_t>(kHelpPageMinWidth)) {
      return topic_error(page.topic, "the page must be at least " +
                                         std::to_string(kHelpPageMinWidth) +
                                         " columns wide for its Resume button");
    }
    by_topic[static_cast<std::size_t>(page.topic)] = &page;
  }

  ByteWriter out;
  // The header is laid down at its full length first, because the frequency field and the topic
  // table are then filled in place while pages are appended behind it.
  out.text("E30", 3);
  out.text("", kFirstPageOffset - 3);
  std::vector<std::uint8_t> image = out.take();
  const std::string field = frequency_field_text(default_frequency_tenths);
  std::copy(field.begin(), field.end(),
            image.begin() + static_cast<std::ptrdiff_t>(kFrequencyFieldOffset));

  for (int topic = 1; topic <= kHelpTableTopics; ++topic) {
    const std::size_t check_offset = 3 * static_cast<std::size_t>(topic) + 1;
    // The check byte is written for topics without a page too, because find_page tests it before
    // it looks at the position.
    image[check_offset] = static_cast<std::uint8_t>(topic);
    const HelpSourcePage* page = by_topic[static_cast<std::size_t>(topic)];
    if (page == nullptr) {
      put_be16(image, check_offset + 1, 0);
      continue;
    }
    // The page header will be the next byte appended. With 600 bytes in the image it lands at
    // offset 600, which is position 601 counted from 1.
    const std::size_t position = image.size() + 1;
    // The table has two bytes for a position, so a larger one would lose its high bits in the
    // cast.
    if (position > 0xFFFF) return topic_error(topic, "the file is too large");
    put_be16(image, check_offset + 1, static_cast<std::uint16_t>(position));
    std::size_t width = 0;
    for (const std::string& line : page->lines) width = std::max(width, line.size());
    // The limits checked in the first loop keep both sums in one byte's meaning for the reader,
    // which subtracts the same 32.
    image.push_back(static_cast<std::uint8_t>(page->lines.size() + kPageByteBias));
    image.push_back(static_cast<std::uint8_t>(width + kPageByteBias));
    for (const std::string& line : page->lines) {
      image.insert(image.end(), line.begin(), line.end());
      image.push_back('\r');
      image.push_back('\n');
    }
    image.push_back(kPageEnd);
  }
  if (image.size() > kHelpFileMaxBytes) {
    return make_error("the help file would hold " + std::to_string(image.size()) +
                      " bytes, at most " + std::to_string(kHelpFileMaxBytes) + " are allowed");
  }
  // The finished image is read back by the strict check, so a disagreement between writer and
  // reader comes out as an error here and not as a damaged page later.
  if (Status checked = check_help_image(ByteView(image)); !checked)
    return make_error(checked.error());
  return image;
}

Status check_help_image(ByteView image) {
  if (image.size() > kHelpFileMaxBytes) return make_error("the file holds more than 32767 bytes");
  if (!is_e30(image)) return make_error("the file does not begin with E30");
  if (!image.has(kFrequencyFieldOffset, kFrequencyFieldWidth))
    return make_error("the file ends before byte 512");
  const std::string field = image.text(kFrequencyFieldOffset, kFrequencyFieldWidth);
  const double frequency = basic_val(field);
  // The comparison is written so that a NaN fails it. The field must also be exactly what
  // frequency_field_text would write: " 600" passes, but "600 " does not, although its value is
  // the same. The conversion to int comes after the range test.
  if (!(frequency >= kLowestFrequencyTenths && frequency <= kHighestFrequencyTenths) ||
      frequency_field_text(static_cast<int>(frequency)) != field) {
    return make_error("bytes 509 to 512 hold \"" + field + "\", not a frequency of 450 to 650");
  }
  for (int topic = 1; topic <= kHelpTableTopics; ++topic) {
    const TopicEntry entry = find_page(image, topic);
    if (const auto* damaged = std::get_if<DamagedEntry>(&entry))
      return topic_error(topic, damaged->reason);
    const auto* span = std::get_if<PageSpan>(&entry);
    if (span == nullptr) continue;
    const std::size_t field_end = kFrequencyFieldOffset + kFrequencyFieldWidth;
    // The field takes offsets 508 to 511. A page may end at 507 or start at 512, but one that
    // reaches into the field would change whenever the frequency is stored.
    if (span->header < field_end && span->end >= kFrequencyFieldOffset) {
      return topic_error(topic, "the page covers bytes 509 to 512");
    }
    if (span->lines > kHelpPageMaxLines || span->width > kHelpPageMaxWidth) {
      return topic_error(topic, "the page is larger than the window allows");
    }
    // Strict form: every line ends with CR LF, and no CR or LF stands anywhere else.
    int lines = 0;
    int width = 0;
    int column = 0;
    for (std::size_t i = span->text_begin; i < span->end; ++i) {
      const std::uint8_t c = image.u8(i);
      if (c == '\r') {
        // The first test keeps the look at the next byte inside the page, so a CR right before the
        // end mark is refused.
        if (i + 1 >= span->end || image.u8(i + 1) != '\n')
          return topic_error(topic, "a CR without LF");
        ++lines;
        width = std::max(width, column);
        column = 0;
        // Steps over the LF of the pair, so any LF that the next branch meets stands without a CR.
        ++i;
      } else if (c == '\n') {
        return topic_error(topic, "an LF without CR");
      } else {
        ++column;
      }
    }
    // Columns are counted since the last CR LF, so a remainder means text without a line end. The
    // stored counts are then compared with the measured ones, because showing a page trusts its
    // header for the window size and cuts what does not fit.
    if (column != 0) return topic_error(topic, "the last line does not end with CR LF");
    if (lines != span->lines) {
      return topic_error(topic, "stores " + std::to_string(span->lines) + " lines but holds " +
                                    std::to_string(lines));
    }
    if (width != span->width) {
      return topic_error(topic, "stores width " + std::to_string(span->width) +
                                    " but its longest line has " + std::to_string(width));
    }
  }
  return Status::success();
}

}  // namespace qvr::shell
