/*
 * Runs the converter once for each picture and lets the PIX file alone decide whether the PCX
 * source may go. For each picture, the PIX file is stamped, the child runs to its end, and a
 * second stamp is compared with the first. A picture that fails this test is counted and the loop
 * goes on, so one failure does not stop the rest.
 */
#include "pixconv/picture_conversion.h"

#include <optional>
#include <system_error>

#include "common/result.h"
#include "platform/child_process.h"

namespace qvr::pixconv {
namespace {

namespace fs = std::filesystem;

// What a PIX file looked like, to tell a file this run wrote from one left by an earlier run.
struct FileStamp {
  std::uintmax_t size = 0;
  fs::file_time_type written;
  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stamp_of(const fs::path& path) {
  std::error_code error;
  // A missing file, a directory and a failed query all give nullopt, so callers see them alike as
  // "no PIX file".
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  FileStamp stamp;
  stamp.size = fs::file_size(path, error);
  if (error) return std::nullopt;
  stamp.written = fs::last_write_time(path, error);
  if (error) return std::nullopt;
  return stamp;
}

bool was_written(const std::optional<FileStamp>& before, const std::optional<FileStamp>& after) {
  // A 19-byte PIX left from before and not touched has equal stamps and does not count; the same
  // size with a newer write time does.
  return after && after->size > 0 && (!before || *before != *after);
}

std::string as_argument(const std::string& name) {
  return name.starts_with('-') ? "./" + name : name;
}

std::string padded(const std::string& text, std::size_t width) {
  // At width 12, "ODD.PCX" (7 characters) gets 5 blanks, while a 14-character name is neither cut
  // nor padded.
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

}  // namespace

std::vector<std::string> converter_arguments(const Picture& picture, bool first) {
  std::vector<std::string> arguments{as_argument(picture.pcx_name), as_argument(picture.pix_name),
                                     "-i"};
  if (!first) arguments.emplace_back("-#TEIUQ");
  return arguments;
}

ConversionOutcome convert_pictures(const fs::path& converter, std::span<const Picture> pictures,
                                   std::ostream& out, std::ostream& err) {
  ConversionOutcome outcome;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const Picture& picture = pictures[i];
    const bool first = i == 0;
    if (!first) {
      out << "Hijaaking " << padded(picture.pcx_name, 12) << "  to " << picture.pix_name << '\n';
    }
    out.flush();  // the converter writes to the same terminal

    const std::optional<FileStamp> before = stamp_of(picture.pix_name);
    const platform::Invocation invocation{converter, converter_arguments(picture, first)};
    const Result<int> ran = platform::run_child(invocation);
    // A failed start is only reported here; the stamp comparison below then decides about the
    // picture as usual.
    if (!ran) err << "PIXCONV: " << ran.error() << '\n';

    if (!was_written(before, stamp_of(picture.pix_name))) {
      out << picture.pcx_name << " was not converted and is kept.\n";
      ++outcome.kept;
      continue;
    }
    std::error_code error;
    // remove() returns false without an error when the file is already gone, which is no failure
    // to delete.
    if (!fs::remove(picture.pcx_name, error) && error) {
      err << "PIXCONV: Cannot delete " << picture.pcx_name << ": " << error.message() << '\n';
      ++outcome.not_deleted;
    }
  }
  out << "\nConversion completed.\n";
  if (outcome.kept == 1) {
    out << "1 picture was not converted and is kept.\n";
  } else if (outcome.kept > 1) {
    out << outcome.kept << " pictures were not converted and are kept.\n";
  }
  out.flush();
  return outcome;
}

}  // namespace qvr::pixconv
