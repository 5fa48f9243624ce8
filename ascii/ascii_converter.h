// ASCII43X: the screens of the console converter, from the title to "convert another", over
// a console port (keys in, text out) and the diskette drives.
//
// One pass: the drive screen (diskette mode) or the transfer-file screen, the output screen
// with the destination rules, the overwrite question, then the conversion: the source is
// read (a diskette is copied into the image file ev__temp first), the user picks all events
// or one by number, and the records are written into the ASCII file. The end screen offers
// another pass.
//
// Exit codes: 0 normal end; 1 transfer file not found; 2 a file could not be opened, created
// or written; 3 incompatible diskette; 5 drive error or invalid transfer file; 8 corrupted
// data; 9 the user quit (also when the console input ends).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "ascii/ascii_writer.h"
#include "ascii/byte_source.h"
#include "ascii/console_port.h"
#include "ascii/diskette_reader.h"
#include "platform/diskette.h"

namespace qvr::ascii {

enum class SourceMode { diskette, transfer_file };

// The transfer-file mode is chosen by a first argument "/qvr" in any case.
SourceMode source_mode_of(std::span<const std::string> arguments);

namespace exit_code {
inline constexpr int kNormal = 0;
inline constexpr int kFileNotFound = 1;
inline constexpr int kCannotOpen = 2;
inline constexpr int kIncompatibleDiskette = 3;
inline constexpr int kDriveError = 5;
inline constexpr int kCorrupted = 8;
inline constexpr int kUserQuit = 9;
}  // namespace exit_code

inline constexpr const char* kImageFileName = "ev__temp";

class AsciiConverter {
 public:
  // current_directory stands for the process's current directory: the default output path,
  // the place of ev__temp, and where relative names are found.
  AsciiConverter(ConsolePort& console, platform::Diskette& diskette, SourceMode mode,
                 std::filesystem::path current_directory);
  ~AsciiConverter();

  // Runs the screens until the user stops; the exit code.
  int run();

 private:
  enum class Screen { drive, transfer_file, output, convert };
  enum class Answer { yes, no, escape, closed };
  // How a conversion ended: done (end screen with its question), quit quietly, or failed.
  struct Outcome {
    enum Kind { done, quiet, failed } kind = done;
    int code = exit_code::kNormal;
    std::string message;
  };
  class Progress;

  void title();
  Answer drive_screen();
  Answer transfer_file_screen();
  Answer output_screen();
  Answer overwrite_question();
  Outcome convert();
  Outcome read_diskette();
  Outcome read_transfer_file();
  Outcome convert_records();
  // The end screen with its question; yes for another pass.
  Answer end_screen();
  int error_end(int code, const std::string& message);
  int quiet_end();
  void end_steps();
  void heading();
  void at_row(int row, const std::string& text);
  Screen first_screen() const {
    return mode_ == SourceMode::transfer_file ? Screen::transfer_file : Screen::drive;
  }
  std::filesystem::path resolve(const std::string& name) const;

  ConsolePort& console_;
  platform::Diskette& diskette_;
  SourceMode mode_;
  std::filesystem::path current_directory_;
  DisketteParameters parameters_;
  int drive_ = 0;                // 0 = A, 1 = B
  std::string transfer_name_;    // as typed
  std::string destination_;      // path + file name
  bool output_created_ = false;  // this pass opened the destination
  // The conversion into it stopped at a failure: the end screen says what the file holds.
  bool output_incomplete_ = false;
  unsigned events_written_ = 0;      // events written into the destination this pass
  std::uint64_t bytes_written_ = 0;  // and their bytes
  std::unique_ptr<ByteSource> source_;
  std::uint64_t area_offset_ = 0;
  unsigned event_count_ = 0;
  SensorTable sensors_;
  std::ofstream output_;
};

}  // namespace qvr::ascii
