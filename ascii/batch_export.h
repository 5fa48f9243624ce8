// The ASCII export without screens, for scripts: every event of a transfer file or of a
// data-diskette image written into an ASCII file, with the converter's checks, messages and
// exit codes.
#pragma once

#include <filesystem>
#include <string>

namespace qvr::ascii {

struct ExportResult {
  int code = 0;         // the exit codes of ascii43x (0, 1, 2, 3, 5, 8)
  std::string message;  // what went wrong, as ascii43x reports it; empty on success
  int blocks = 0;       // block headers written
};

// source is a transfer file when it starts with "WARNING", else a disk image (flat or
// ImageDisk) read as the diskette in a drive; a file that can be neither fails with code 5. output
// is created or replaced; after damage in the chain it keeps the events before it, and the
// message ends with what the file holds ("FILE ... INCOMPLETE: n events written"), or the
// file is removed when it holds none ("FILE WAS NOT CREATED").
ExportResult export_ascii(const std::filesystem::path& source, const std::filesystem::path& output);

}  // namespace qvr::ascii
