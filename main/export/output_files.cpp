/*
 * Puts finished export bytes in place at the path the user gave. Each single write first checks
 * that the target's directory exists, then fills a file under another name or hands the bytes to
 * the atomic writer, and prefixes a failure with the target's path. The text and multi-file forms
 * go through the byte form.
 */
#include "main/export/output_files.h"

#include <unistd.h>

#include "main/database/file_store.h"
#include "platform/png_writer.h"

namespace qvr::exports {

namespace fs = std::filesystem;

namespace {

// An export writes only where the user asked: into a directory that exists.
Status directory_exists(const fs::path& target) {
  std::error_code error;
  // A bare file name such as "out.csv" has an empty parent, which means the current directory, so
  // it passes without a check.
  const fs::path parent = target.parent_path();
  if (!parent.empty() && !fs::is_directory(parent, error)) {
    return make_error("cannot write " + target.string() + ": no such directory");
  }
  return {};
}

}  // namespace

Status write_output(const fs::path& target, std::span<const std::uint8_t> bytes) {
  if (Status there = directory_exists(target); !there) return there;
  if (Status written = database::write_file_atomic(target, bytes); !written) {
    return make_error("cannot write " + target.string() + ": " + written.error());
  }
  return {};
}

Status write_output(const fs::path& target, std::string_view text) {
  return write_output(target,
                      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Status write_png_output(const fs::path& target, std::span<const std::uint32_t> rgb, int width,
                        int height) {
  if (Status there = directory_exists(target); !there) return there;
  fs::path part = target;
  // The part file sits in the target's own directory, so the rename stays within one file system.
  // The process id keeps two running exports from sharing a part file.
  part += ".part" + std::to_string(::getpid());
  if (Status written = platform::write_png(part.string(), rgb, width, height); !written) {
    std::error_code ignored;
    fs::remove(part, ignored);
    return make_error("cannot write " + target.string() + ": " + written.error());
  }
  std::error_code error;
  fs::rename(part, target, error);
  if (error) {
    fs::remove(part, error);
    return make_error("cannot write " + target.string() + ": " + error.message());
  }
  return {};
}

Status write_outputs(const std::vector<OutputFile>& files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (Status written = write_output(files[i].target, files[i].bytes); !written) {
      // Only the files before index i are in place at this point; file i failed and is not touched
      // here.
      for (std::size_t j = 0; j < i; ++j) database::remove_file_if_exists(files[j].target);
      return written;
    }
  }
  return {};
}

}  // namespace qvr::exports
