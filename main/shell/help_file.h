// The help file .\433QVR.HLP: every help page of the program, and the default line frequency.
//
// The file is read whole at start-up and kept in memory. Positions below are 1-based, as the
// file's own topic table counts them:
//
//   position     width  content
//   1            3      "E30" (bit 7 of each of these bytes is ignored)
//   3n + 2       1      check byte: the topic number n itself, for n = 1 to 19
//   3n + 3       2      position p of topic n's page, high byte first; 0 = topic has no page
//   509          4      default frequency in tenths of a hertz as text, e.g. " 600"
//   p            1      number of lines of the page + 32
//   p + 1        1      width of the longest line + 32
//   p + 2 ...           the lines, each ended by CR LF; the page ends with 1Ah
//
// Pages never cover positions 509 to 512, which the frequency is written into in place. The
// file holds at most 32767 bytes. The pages are code page 437 text.
//
// Nothing here draws: the viewer gets the window geometry and the lines to write, or the alert
// to show, and puts them on the screen it is running on (text screen or graphics popup).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/byte_order.h"
#include "common/result.h"

namespace qvr::shell {

inline constexpr std::string_view kHelpFileName = "433QVR.HLP";
inline constexpr int kHelpTableTopics = 19;
inline constexpr std::size_t kHelpFileMaxBytes = 32767;
// Bytes 509 to 512 (1-based): the default frequency text.
inline constexpr std::size_t kFrequencyFieldOffset = 508;
inline constexpr std::size_t kFrequencyFieldWidth = 4;
// The built file puts its first page right after the first 512 bytes.
inline constexpr std::size_t kFirstPageOffset = 512;
inline constexpr int kDefaultFrequencyTenths = 600;
inline constexpr int kLowestFrequencyTenths = 450;
inline constexpr int kHighestFrequencyTenths = 650;

// Limits of a page the help builder accepts, so that every page's window and frame fit on the
// 80 x 25 screen above the status line.
inline constexpr int kHelpPageMaxLines = 20;
inline constexpr int kHelpPageMaxWidth = 76;
// The most a page read from a file may claim before its window would leave the screen.
inline constexpr int kHelpWindowMaxLines = 20;
inline constexpr int kHelpWindowMaxWidth = 78;

inline constexpr std::string_view kHelpTitle = "HELP";
inline constexpr std::string_view kHelpResumeText = "Resume";
inline constexpr std::string_view kAlertButtonText = "Press space bar";
inline constexpr std::string_view kHelpMissingText = "File 433QVR.HLP damaged/missing.";
inline constexpr std::string_view kHelpDamagedText = "File 433QVR.HLP is damaged.";
inline constexpr std::string_view kHelpNotYetText = "Help not yet available.";

// Rows and columns of the 80 x 25 text screen, 1-based and inclusive.
struct TextArea {
  int top_row = 1;
  int left_column = 1;
  int bottom_row = 1;
  int right_column = 1;
  bool operator==(const TextArea&) const = default;
};

struct HelpAlert {
  std::string text;
  TextArea area;
  bool beep = false;  // a beep sounds before the alert opens
  std::string button{kAlertButtonText};
};

// The alert shown when the help file cannot be loaded at start-up; the program then ends.
HelpAlert help_missing_alert();

// What the viewer opens for a topic. The window's lines are numbered from 1 at its top row
// and its columns from 1 at its left column; its frame lies just outside the area.
struct HelpPage {
  int topic = 0;
  TextArea window;
  std::string title{kHelpTitle};
  // Line k goes on window line k from column 1, as stored (code page 437), without CR LF.
  std::vector<std::string> lines;
  int resume_line = 0;  // the "Resume" button
  int resume_column = 3;
};

// Topic 0 means "no help here": only a beep.
struct HelpBeep {};

using HelpView = std::variant<HelpBeep, HelpAlert, HelpPage>;

// The window of a page of `lines` lines whose longest line has `width` columns: centred, its
// top row trunc((24 - lines) / 2), left column trunc((80 - width) / 2) + 1, bottom row
// top + lines + 1 (one blank line and the "Resume" line below the text), right column
// left + width - 1.
TextArea help_window_area(int lines, int width);

// " 600" for 600: the text of the number with its leading blank, as the file stores it.
std::string frequency_field_text(int tenths);

class HelpFile {
 public:
  // Reads program_directory/433QVR.HLP. A missing or unreadable file, or one that does not
  // begin with "E30" (bit 7 ignored), fails with kHelpMissingText; nothing is created.
  static Result<HelpFile> load(const std::filesystem::path& program_directory);

  // A help text already in memory; `file` is where default frequency changes are written
  // (empty: memory only).
  explicit HelpFile(std::vector<std::uint8_t> bytes, std::filesystem::path file = {});

  // What F1 shows for a topic: 0 beeps; 20 and above (and below 0), or a topic whose table
  // entry says it has no page, give "Help not yet available."; a wrong check byte, or a page
  // whose position, size or end lies outside the file or whose window would not fit on the
  // screen, gives "File 433QVR.HLP is damaged." with a beep.
  HelpView show(int topic) const;

  // The stored default frequency in tenths of a hertz: the number in bytes 509 to 512. A
  // number outside 450 to 650 is taken as the nearest of those limits; a field that holds no
  // positive number (a damaged or cut file) gives 600.
  int default_frequency_tenths() const;

  // Stores a new default frequency (450 to 650) in the in-memory help text and in the file.
  // The in-memory value changes even when the file cannot be written; the error says so.
  Status set_default_frequency(int tenths);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::filesystem::path file_;
};

// Writes a four-character frequency field into bytes 509 to 512 of an existing help file, as
// the /F: switch does before the help file is loaded. A missing file is not created; a file
// too short to hold the field is not extended.
Status store_frequency_field(const std::filesystem::path& program_directory,
                             std::string_view field);

// One help page as written by the documentation: plain lines without line ends.
struct HelpSourcePage {
  int topic = 0;
  std::vector<std::string> lines;
};

// Reads a page source: lines ended by LF or CR LF, trailing blanks of each line removed, and
// trailing empty lines dropped. Only printable ASCII is accepted (no tabs), so that what the
// author sees is what the window shows.
Result<HelpSourcePage> parse_help_source(int topic, std::string_view text);

// Lays out a complete help file: topics 1 to 19 at most once each, every page 1 to 20 lines of
// at most 76 columns, the whole file at most 32767 bytes. Topics without a page get their
// check byte and position 0. Unused bytes of the first 512 are blanks.
Result<std::vector<std::uint8_t>> build_help_image(
    std::span<const HelpSourcePage> pages, int default_frequency_tenths = kDefaultFrequencyTenths);

// Every rule of the layout, as strictly as the builder follows them: "E30", check bytes, each
// page inside the file and clear of bytes 509 to 512, its stored line count and width equal to
// its lines, every line ended by CR LF, a frequency of 450 to 650, at most 32767 bytes.
Status check_help_image(ByteView image);

}  // namespace qvr::shell
