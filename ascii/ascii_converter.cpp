/*
 * Drives the converter as a state machine: run() holds the current screen, each screen method
 * returns an Answer, convert() returns an Outcome, and run() turns these into the next screen or
 * an exit code. Both kinds of source are reduced to the same members, source_, area_offset_,
 * event_count_ and sensors_, so convert_records() does not need to know where the bytes came from.
 * Every way out of run() passes through end_steps(), which drops the source, removes the image
 * file and reports on the destination. The output flags and counters therefore have to be right
 * before any screen returns.
 */
#include "ascii/ascii_converter.h"

#include <cstdarg>
#include <cstdio>
#include <system_error>

#include "ascii/destination.h"
#include "ascii/event_chain_reader.h"
#include "ascii/line_input.h"
#include "ascii/transfer_source.h"
#include "common/analyzer/transfer_file.h"
#include "platform/key_codes.h"

namespace qvr::ascii {

namespace {

namespace fs = std::filesystem;
namespace keys = platform::keys;

// Full width of the box, with the asterisk at each side. The text between them is padded to 73
// columns, or the right border would not line up.
constexpr int kTitleBoxWidth = 75;
constexpr const char* kTitleLines[] = {
    "", "ASCII CONVERSION UTILITY",         "for Velmora 431A, 432 and 433 Event Data",
    "", "ASCII43X Release V4.0, Mar. 1994", "Copyright (c) 1994 Velmora.  All rights reserved.",
    "",
};
constexpr const char* kTitleParagraph[] = {
    "This utility converts binary events recorded by the Velmora 433 Power",
    "Quality Analyzer and the 431A and 432 Disturbance Waveform Analyzers",
    "(version 3.xx operating system) into an ASCII data file for use with",
    "PC-based analysis programs of other vendors.",
};
constexpr const char* kHeadingLines[] = {
    "ASCII CONVERSION UTILITY - Velmora 431A/432/433 Event Data",
    "Copyright (c) 1994 Velmora.  All rights reserved.",
};

// Takes the place of the file name in the end line, which then reads "FILE WAS NOT CREATED".
constexpr const char* kNotCreated = "WAS NOT";
constexpr const char* kCannotOpen = "Error: CANNOT OPEN FILE: %s.";
// A file that opened but could not take its bytes (a full disk) ends like one that would not
// open, with its own wording.
constexpr const char* kCannotWrite = "Error: CANNOT WRITE FILE: %s.";
// Also used when reading the records fails and when a transfer file has no valid head, so it does
// not by itself point to a diskette drive.
constexpr const char* kDriveError = "*** Error: DRIVE ERROR";
constexpr const char* kCorrupted =
    "*** Error: TRANSFERRED DATA CORRUPTED, UNABLE TO COMPLETE CONVERSION";

constexpr int kMessageRow = 15;
// Shared by the track counter, the event total and the event being processed. Each of them goes
// through at_row(), which wipes the one before.
constexpr int kCountRow = 7;
constexpr int kFormatRow = 6;
constexpr int kPromptRow = 10;
constexpr int kInvalidRow = 12;
// The transfer-file screen: its prompt, the line typed under it and the message under that.
constexpr int kFileNameRow = 4;
constexpr int kFileNameInputRow = 5;
constexpr int kFileNameMessageRow = 6;
constexpr int kFileNameTries = 3;

// The attribute lets the compiler check the arguments against a literal or constant pattern.
// vsnprintf ends the text within the buffer, so a result with a very long path is cut at 511
// characters instead of overrunning it.
[[gnu::format(printf, 1, 2)]] std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  char buffer[512];
  std::vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  return buffer;
}

// Pads on both sides to the full width, with an odd blank going to the right: 24 characters in 73
// columns get (73 - 24) / 2 = 24 blanks before and 25 after. Text wider than the width comes back
// whole, without padding.
std::string centred(const std::string& text, int width) {
  const int left = (width - static_cast<int>(text.size())) / 2;
  std::string line(static_cast<std::size_t>(left > 0 ? left : 0), ' ');
  line += text;
  if (static_cast<int>(line.size()) < width) line.resize(static_cast<std::size_t>(width), ' ');
  return line;
}

bool is_yes(int key) { return key == 'y' || key == 'Y'; }
bool is_no(int key) { return key == 'n' || key == 'N'; }

// The image file: the data cylinders of a diskette, one after the other.
class ImageFileSink final : public ImageSink {
 public:
  explicit ImageFileSink(fs::path path) : path_(std::move(path)) {}
  bool create() override {
    // Truncation matters when an earlier run left an image behind: a shorter new copy would
    // otherwise keep the old tail.
    file_.open(path_, std::ios::binary | std::ios::trunc);
    return file_.is_open();
  }
  bool append(std::span<const std::uint8_t> bytes) override {
    file_.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    // The stream keeps its error state, so after one failed write each later append also returns
    // false.
    return static_cast<bool>(file_);
  }
  // Closing flushes the buffered bytes, so a full disk may show up only here. It also returns
  // false if the file was never opened, which is why read_diskette() looks at the read outcome
  // before this result.
  bool close() {
    file_.close();
    return !file_.fail();
  }

 private:
  fs::path path_;
  std::ofstream file_;
};

}  // namespace

SourceMode source_mode_of(std::span<const std::string> arguments) {
  if (arguments.empty()) return SourceMode::diskette;
  const std::string& first = arguments[0];
  // The length test comes first and guards the indexing. Setting bit 0x20 turns an ASCII capital
  // into its small letter, as 'Q' 0x51 into 'q' 0x71. A longer word such as "/qvrx" leaves the
  // diskette mode in force.
  if (first.size() == 4 && first[0] == '/' && (first[1] | 0x20) == 'q' &&
      (first[2] | 0x20) == 'v' && (first[3] | 0x20) == 'r') {
    return SourceMode::transfer_file;
  }
  return SourceMode::diskette;
}

// The diskette reader's texts on the conversion screen.
class AsciiConverter::Progress final : public DisketteProgress {
 public:
  explicit Progress(AsciiConverter& converter) : c_(converter) {}
  void checking_format() override {
    c_.at_row(kFormatRow, "                             CHECKING DISK FORMAT\n");
  }
  void version_found(std::uint8_t byte64, std::uint8_t byte65) override {
    // The digit before the dot is the low four bits of byte64, and the part after it is byte65 in
    // hexadecimal: 0x33 and 0x21 are shown as V3.21.
    c_.console_.print(format("\n\n                                     V%x.", byte64 & 0x0F));
    c_.console_.print(format("%x       \n", byte65));
  }
  void format_is(int sectors) override {
    c_.at_row(kFormatRow,
              format("                         DISK FORMAT IS: %3u SECTOR          \n", sectors));
  }
  void reading_track(int cylinder, int cylinders) override {
    c_.at_row(kCountRow,
              format("                         READING TRACK: %3u OF %u\n", cylinder, cylinders));
  }
  bool escape_typed() override {
    const std::optional<int> key = c_.console_.waiting_key();
    // Input that has ended counts as Esc, because nobody is left who could stop the reading by
    // key.
    return key && (*key == keys::kEsc || *key == ConsolePort::kInputClosed);
  }
  void read_failed(int cylinder, int sector, int head, int status) override {
    c_.console_.print(format("\nread_track = %d, sector = %d, side = %d", cylinder, sector, head));
    c_.console_.print("\n*** FLOPPY DRIVE ERROR: " + floppy_status_text(status) + "\n");
  }

 private:
  AsciiConverter& c_;
};

AsciiConverter::AsciiConverter(ConsolePort& console, platform::Diskette& diskette, SourceMode mode,
                               fs::path current_directory)
    : console_(console),
      diskette_(diskette),
      mode_(mode),
      current_directory_(std::move(current_directory)) {}

AsciiConverter::~AsciiConverter() = default;

fs::path AsciiConverter::resolve(const std::string& name) const {
  const fs::path path(name);
  return path.is_absolute() ? path : current_directory_ / path;
}

// The text is printed where clear_row() leaves the cursor, so the clearing has to come first. It
// also removes the rest of a longer text that stood there.
void AsciiConverter::at_row(int row, const std::string& text) {
  console_.clear_row(row);
  console_.print(text);
}

void AsciiConverter::heading() {
  for (const char* line : kHeadingLines) console_.print(centred(line, 80) + "\n");
}

void AsciiConverter::title() {
  console_.clear_screen();
  const std::string border(kTitleBoxWidth, '*');
  console_.print(border + "\n");
  auto boxed = [&](const std::string& inside) { console_.print("*" + inside + "*\n"); };
  for (const char* line : kTitleLines) boxed(centred(line, kTitleBoxWidth - 2));
  for (const char* line : kTitleParagraph) {
    std::string inside = "  " + std::string(line);
    inside.resize(kTitleBoxWidth - 2, ' ');
    boxed(inside);
  }
  boxed(std::string(kTitleBoxWidth - 2, ' '));
  console_.print(border + "\n\n");
  console_.print("PRESS ANY KEY TO CONTINUE  > ");
}

// drive_ is not reset between passes, so the screen opens with the drive chosen last.
AsciiConverter::Answer AsciiConverter::drive_screen() {
  while (true) {
    console_.clear_screen();
    console_.print(
        "          INSERT 431A/432/433 EVENT DISKETTE INTO SOURCE DRIVE            \n\n");
    if (drive_ == 0) {
      console_.print("                     CHOOSE SOURCE DRIVE:   *DRIVE A                \n");
      console_.print("                                             DRIVE B                \n");
    } else {
      console_.print("                     CHOOSE SOURCE DRIVE:    DRIVE A                \n");
      console_.print("                                            *DRIVE B                \n");
    }
    console_.print("\n");
    console_.print(
        "            < Press <SPACE> to Toggle Source Drive selection >                    \n");
    console_.print("            < Press <ESC>   to Exit        >                \n");
    console_.print("            < Press <ENTER> to Continue    >                \n");
    console_.print("> ");
    // Waits for a key that means something. Space leaves this inner loop so that the outer one
    // redraws the screen with the other drive marked; other keys are ignored without a redraw.
    while (true) {
      const int key = console_.read_key();
      if (key == ConsolePort::kInputClosed) return Answer::closed;
      if (key == keys::kEnter) return Answer::yes;
      if (key == keys::kEsc) return Answer::escape;
      if (key == keys::kSpace) {
        drive_ = 1 - drive_;
        break;
      }
    }
  }
}

AsciiConverter::Answer AsciiConverter::transfer_file_screen() {
  console_.clear_screen();
  console_.move_to(2, 1);
  console_.print(" This option converts 433QVR intermediate TEMP.$$$ files. \n\n");
  for (int attempt = 1; attempt <= kFileNameTries; ++attempt) {
    // The input row is cleared before the prompt is written, because the newline after the prompt
    // has to leave the cursor on that row for read_line().
    console_.clear_row(kFileNameInputRow);
    at_row(kFileNameRow, " Enter filename:\n");
    const std::optional<std::string> name = read_line(console_);
    if (!name) return Answer::closed;
    // Kept for the output screen, which shows it, and for read_transfer_file(), which opens the
    // file again by this name.
    transfer_name_ = *name;
    // An empty answer is refused before resolve(), which would turn it into the current directory
    // itself. The source opened here is a trial and is dropped at once.
    if (!name->empty() && FileByteSource::open(resolve(*name)) != nullptr) return Answer::yes;
    console_.clear_row(kFileNameMessageRow);
    // Puts the cursor just behind the typed name, so that the newline opening the message leads to
    // the row below it.
    console_.move_to(kFileNameInputRow, static_cast<int>(name->size()) + 1);
    console_.print("\n Can't find file " + *name + "\n");
  }
  return Answer::no;
}

AsciiConverter::Answer AsciiConverter::output_screen() {
  console_.clear_screen();
  console_.print("     An ASCII output data file will be created on your Hard Disk:    \n\n\n");
  console_.print("     Specify PATH for output file...\n");
  console_.print("     Default Path:  " + current_directory_.string() + "\n");
  console_.print("> ");
  const std::optional<std::string> path = read_line(console_);
  if (!path) return Answer::closed;
  console_.print("\n");
  console_.print("     Specify FILENAME for output file...\n");
  console_.print("     Default Filename: OUT.ASC                \n");
  console_.print("> ");
  const std::optional<std::string> name = read_line(console_);
  if (!name) return Answer::closed;
  console_.print("\n");
  destination_ = destination_path(*path, *name, current_directory_.string());
  if (mode_ == SourceMode::transfer_file) {
    console_.print("Source File: " + transfer_name_ + "\n");
  } else {
    console_.print(drive_ == 0 ? "Source Drive: A:\n" : "Source Drive: B:\n");
  }
  console_.print("ASCII output destination: " + destination_ + "\n");
  console_.print("Press <ENTER> to Continue, <ESC> to Cancel.\n");
  console_.print("> ");
  const int key = console_.read_key();
  if (key == ConsolePort::kInputClosed) return Answer::closed;
  // Any key but Esc confirms, not just Enter.
  return key == keys::kEsc ? Answer::escape : Answer::yes;
}

AsciiConverter::Answer AsciiConverter::overwrite_question() {
  console_.beep();
  console_.print("\nSelected file exists, overwrite? <Y>es, <N>o, <ESC> to quit:\n");
  while (true) {
    const int key = console_.read_key();
    if (key == ConsolePort::kInputClosed) return Answer::closed;
    if (is_yes(key)) return Answer::yes;
    if (is_no(key)) return Answer::no;
    if (key == keys::kEsc) return Answer::escape;
  }
}

AsciiConverter::Outcome AsciiConverter::read_diskette() {
  const fs::path image = current_directory_ / kImageFileName;
  // The image file is the program's own: an output of that name would be overwritten by the
  // copy and deleted at the end.
  std::error_code error;
  // weakly_canonical also works for a file that does not exist yet and removes dot parts and
  // links, so an answer such as "./ev__temp" is recognised as the image file. If either path
  // cannot be worked out, the comparison is skipped.
  const fs::path output = fs::weakly_canonical(resolve(destination_), error);
  const fs::path own = error ? fs::path() : fs::weakly_canonical(image, error);
  if (!error && output == own) {
    return {Outcome::failed, exit_code::kCannotOpen, format(kCannotOpen, destination_.c_str())};
  }
  Progress progress(*this);
  ImageFileSink sink(image);
  const DisketteRead read = read_data_diskette(diskette_, drive_, parameters_, progress, sink);
  // The image must be flushed and closed before it is opened again for reading below. The result
  // is kept for later, since a read that failed has a more exact message of its own.
  const bool closed = sink.close();
  switch (read.outcome) {
    case DisketteOutcome::read:
      break;
    case DisketteOutcome::escaped:
      return {Outcome::quiet, exit_code::kUserQuit, ""};
    case DisketteOutcome::drive_error:
      return {Outcome::failed, exit_code::kDriveError, kDriveError};
    case DisketteOutcome::incompatible:
      return {Outcome::failed, exit_code::kIncompatibleDiskette,
              "*** Error: INCOMPATIBLE EVENT DISKETTE"};
    case DisketteOutcome::image_not_created:
      return {Outcome::failed, exit_code::kCannotOpen, format(kCannotOpen, kImageFileName)};
    case DisketteOutcome::image_not_written:
      return {Outcome::failed, exit_code::kCannotOpen, format(kCannotWrite, kImageFileName)};
  }
  if (!closed)
    return {Outcome::failed, exit_code::kCannotOpen, format(kCannotWrite, kImageFileName)};
  source_ = FileByteSource::open(image);
  if (!source_)
    return {Outcome::failed, exit_code::kCannotOpen, format(kCannotOpen, kImageFileName)};
  // The image starts with the data area itself, unlike a transfer file, where a header comes
  // first.
  area_offset_ = 0;
  sensors_ = read.sensors;
  event_count_ = read.event_count;
  return {};
}

AsciiConverter::Outcome AsciiConverter::read_transfer_file() {
  source_ = FileByteSource::open(resolve(transfer_name_));
  if (!source_)
    return {Outcome::failed, exit_code::kCannotOpen, format(kCannotOpen, transfer_name_.c_str())};
  const std::optional<TransferHead> head = read_transfer_head(*source_);
  if (!head) {
    console_.print("\n NOT A VALID QVR $$$ FILE \n");
    // Shares code and text with a drive error; the line printed just above tells the user that the
    // file was the cause.
    return {Outcome::failed, exit_code::kDriveError, kDriveError};
  }
  area_offset_ = analyzer::kTransferHeaderSize;
  sensors_ = head->sensors;
  event_count_ = head->event_count;
  return {};
}

AsciiConverter::Outcome AsciiConverter::convert() {
  console_.clear_screen();
  heading();
  at_row(kMessageRow, "Press <ESC> To Abort...\n");
  Outcome read = mode_ == SourceMode::diskette ? read_diskette() : read_transfer_file();
  // The source is read and checked before the destination is opened, so a bad diskette or transfer
  // file leaves an existing output file untouched.
  if (read.kind != Outcome::done) return read;

  const fs::path destination = resolve(destination_);
  std::error_code error;
  if (mode_ == SourceMode::transfer_file &&
      fs::equivalent(destination, resolve(transfer_name_), error)) {
    // Writing the file being read would destroy it before it is converted.
    return {Outcome::failed, exit_code::kCannotOpen, format(kCannotOpen, destination_.c_str())};
  }
  output_.open(destination, std::ios::binary | std::ios::trunc);
  if (!output_.is_open())
    return {Outcome::failed, exit_code::kCannotOpen, format(kCannotOpen, destination_.c_str())};
  // Set once the open has succeeded. From here on the end screen speaks of this file, and the
  // counters must start at zero for this pass.
  output_created_ = true;
  output_incomplete_ = false;
  events_written_ = 0;
  bytes_written_ = 0;
  Outcome converted = convert_records();
  output_.close();
  // Closing flushes the last bytes, so a full disk can turn a finished conversion into a failed
  // one here. An earlier failure keeps its own code and message.
  if (converted.kind != Outcome::failed && output_.fail()) {
    converted = {Outcome::failed, exit_code::kCannotOpen,
                 format(kCannotWrite, destination_.c_str())};
  }
  // A user who quits halfway is not a failure: the file then counts as created with what it holds.
  output_incomplete_ = converted.kind == Outcome::failed;
  return converted;
}

AsciiConverter::Outcome AsciiConverter::convert_records() {
  at_row(kCountRow, format("                              %4u EVENTS ON DISK\n", event_count_));
  // 0: all events.
  unsigned selected = 0;
  while (true) {
    at_row(kPromptRow, "Enter event # to convert, <CR> for all : ");
    const std::optional<std::string> line = read_line(console_);
    if (!line) return {Outcome::quiet, exit_code::kUserQuit, ""};
    // An empty answer, or one in which no number is found, counts as 0 and so selects all events.
    // With 10 events, 0 to 10 are accepted; the signed type lets a negative number be refused.
    const long long number = leading_number(*line).value_or(0);
    if (number >= 0 && number <= event_count_) {
      selected = static_cast<unsigned>(number);
      console_.clear_row(kPromptRow);
      break;
    }
    at_row(kInvalidRow, format("Invalid Entry, Use 1 to %u", event_count_));
  }

  // One writer serves the whole conversion and gets the records in chain order, the skipped ones
  // too.
  AsciiWriter writer(sensors_);
  EventChainReader chain(*source_, area_offset_, event_count_);
  std::string text;
  while (true) {
    const ChainStep step = chain.next();
    if (step == ChainStep::end) break;
    if (step == ChainStep::corrupted) return {Outcome::failed, exit_code::kCorrupted, kCorrupted};
    if (step == ChainStep::read_failed)
      return {Outcome::failed, exit_code::kDriveError, kDriveError};
    const unsigned number = chain.event_number();
    if (selected != 0 && number != selected) {
      // A record that is not selected still goes to the writer, through skip_event(), so the
      // writer has met everything that precedes the selected event.
      writer.skip_event(chain.record());
      continue;
    }
    at_row(kCountRow, format("                       PROCESSING EVENT: %3u OF %u   ",
                             chain.processed(), event_count_));
    text.clear();
    writer.write_event(chain.record(), text);
    output_.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!output_)
      return {Outcome::failed, exit_code::kCannotOpen, format(kCannotWrite, destination_.c_str())};
    // Counted after the stream has taken the event. end_steps() later uses bytes_written_ to
    // choose between removing the file and reporting it as incomplete.
    ++events_written_;
    bytes_written_ += text.size();
    if (selected != 0) {
      // No higher number is left to ask for after the last event, so the conversion ends without
      // the question.
      if (number == event_count_) break;
      bool stop = false;
      while (true) {
        at_row(kPromptRow, "Enter next event # to convert, <CR> to quit : ");
        const std::optional<std::string> next = read_line(console_);
        if (!next) return {Outcome::quiet, exit_code::kUserQuit, ""};
        if (next->empty()) {
          stop = true;
          break;
        }
        const long long wanted = leading_number(*next).value_or(0);
        // The chain is read forwards, so the next event must come after the one just written:
        // after 5 of 10, 6 to 10 are accepted. An answer without a number gives 0 and is refused.
        if (wanted > number && wanted <= event_count_) {
          selected = static_cast<unsigned>(wanted);
          break;
        }
        at_row(kInvalidRow, format("Invalid Entry, Use %u to %u", number + 1, event_count_));
      }
      console_.clear_row(kPromptRow);
      if (stop) break;
    }
    // Esc between two events ends the conversion like its normal end: the events written so far
    // stay, and the end question follows. Skipped events do not get this far, so the key is not
    // looked at while searching for a selected one.
    if (const std::optional<int> key = console_.waiting_key(); key && *key == keys::kEsc) break;
  }
  return {};
}

void AsciiConverter::end_steps() {
  if (parameters_.restore()) console_.print("Resetting DBT.\n");
  // The reader is let go before the image file is removed, as some systems refuse to delete a file
  // that is still open.
  source_.reset();
  if (output_.is_open()) output_.close();
  std::error_code error;
  fs::remove(current_directory_ / kImageFileName, error);
  console_.clear_screen();
  heading();
  if (output_created_ && output_incomplete_) {
    // A conversion that stopped at a failure: the file holds what was written before it, and
    // an empty one is no file at all.
    if (bytes_written_ == 0) {
      fs::remove(resolve(destination_), error);
      // With the flag cleared, the code below prints the "WAS NOT CREATED" line instead of naming
      // a file that has just been removed.
      output_created_ = false;
    } else {
      console_.print("\n          END OF JOB:FILE " + destination_ +
                     " INCOMPLETE: " + std::to_string(events_written_) + " events written\n");
      return;
    }
  }
  const std::string file = output_created_ ? destination_ : std::string(kNotCreated);
  console_.print("\n          END OF JOB:FILE " + file + " CREATED\n");
}

AsciiConverter::Answer AsciiConverter::end_screen() {
  end_steps();
  console_.print("          Would you like to convert another Event diskette?\n");
  console_.print("          <Y>es, <N>o to quit:");
  while (true) {
    const int key = console_.read_key();
    if (key == ConsolePort::kInputClosed) return Answer::closed;
    if (is_yes(key)) return Answer::yes;
    if (is_no(key)) return Answer::no;
  }
}

int AsciiConverter::error_end(int code, const std::string& message) {
  console_.clear_row(kMessageRow);
  // When the drive parameters had to be put back, that notice takes the message row and the error
  // moves to the row below.
  if (parameters_.restore()) {
    console_.print("Resetting DBT.\n");
    console_.clear_row(kMessageRow + 1);
  }
  console_.print(message);
  console_.print("\nPress any key to Continue...");
  // The key itself does not matter. If the input has ended, the program still returns the code of
  // the error, not that of a user who quit.
  console_.read_key();
  // Has to follow the key press, because it clears the screen and with it the message.
  end_steps();
  return code;
}

int AsciiConverter::quiet_end() {
  end_steps();
  return exit_code::kUserQuit;
}

int AsciiConverter::run() {
  title();
  if (console_.read_key() == ConsolePort::kInputClosed) return quiet_end();
  Screen screen = first_screen();
  while (true) {
    switch (screen) {
      case Screen::drive: {
        // Forgets the file of the pass before; otherwise leaving from this screen would report
        // that file as created once more.
        output_created_ = false;
        const Answer answer = drive_screen();
        if (answer == Answer::closed) return quiet_end();
        if (answer == Answer::escape) {
          // Leaving the drive screen ends the job without a file; another pass goes on with
          // the output screen for the same drive.
          const Answer again = end_screen();
          if (again == Answer::closed) return exit_code::kUserQuit;
          if (again == Answer::no) return exit_code::kNormal;
        }
        screen = Screen::output;
        break;
      }
      case Screen::transfer_file: {
        output_created_ = false;
        const Answer answer = transfer_file_screen();
        if (answer == Answer::closed) return quiet_end();
        if (answer == Answer::no)
          return error_end(exit_code::kFileNotFound, "Error: SELECTED FILE NOT FOUND");
        screen = Screen::output;
        break;
      }
      case Screen::output: {
        output_created_ = false;
        output_incomplete_ = false;
        const Answer answer = output_screen();
        if (answer == Answer::closed) return quiet_end();
        if (answer == Answer::escape) {
          // Cancelling here leads back to the choice of the source, not out of the program.
          screen = first_screen();
          break;
        }
        std::error_code error;
        // If the check itself fails, exists() returns false and no question is asked; the open in
        // convert() then reports what is wrong.
        if (fs::exists(resolve(destination_), error)) {
          const Answer overwrite = overwrite_question();
          if (overwrite == Answer::escape || overwrite == Answer::closed) return quiet_end();
          if (overwrite == Answer::no) {
            // After a "no", transfer-file mode starts again from the source name, while diskette
            // mode keeps the drive and asks just for path and name.
            screen = mode_ == SourceMode::transfer_file ? Screen::transfer_file : Screen::output;
            break;
          }
        }
        screen = Screen::convert;
        break;
      }
      case Screen::convert: {
        const Outcome outcome = convert();
        if (outcome.kind == Outcome::failed) return error_end(outcome.code, outcome.message);
        if (outcome.kind == Outcome::quiet) return quiet_end();
        const Answer again = end_screen();
        if (again == Answer::closed) return exit_code::kUserQuit;
        if (again == Answer::no) return exit_code::kNormal;
        screen = first_screen();
        break;
      }
    }
  }
}

}  // namespace qvr::ascii
