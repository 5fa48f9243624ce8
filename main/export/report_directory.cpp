#include "main/export/report_directory.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace qvr::exports {

namespace fs = std::filesystem;

namespace {

bool is_report_picture(const std::string& name) {
  // event-NNNNN.png, trend-rms-X.png, trend-frequency.png, trend-sensor-N.png
  auto digits = [](std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
      return std::isdigit(static_cast<unsigned char>(c));
    });
  };
  std::string_view stem(name);
  if (!stem.ends_with(".png")) return false;
  stem.remove_suffix(4);
  if (stem.starts_with("event-")) return stem.size() == 11 && digits(stem.substr(6));
  if (stem == "trend-frequency") return true;
  for (std::string_view kind : {"trend-rms-", "trend-sensor-"}) {
    if (stem.starts_with(kind)) {
      return stem.size() == kind.size() + 1 &&
             std::isalnum(static_cast<unsigned char>(stem.back()));
    }
  }
  return false;
}

// The first entry of directory (recursively) that a report does not write, as a path below
// it; empty when there is none.
fs::path foreign_entry(const fs::path& directory) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    const fs::file_status status = entry.symlink_status(error);
    if (name == kPictureDirectory && fs::is_directory(status)) {
      for (const fs::directory_entry& picture : fs::directory_iterator(entry.path(), error)) {
        const std::string file = picture.path().filename().string();
        if (!fs::is_regular_file(picture.symlink_status(error)) || !is_report_picture(file)) {
          return fs::path(name) / file;
        }
      }
      if (error) return fs::path(name) / "an entry that cannot be read";
    } else if (!fs::is_regular_file(status) ||
               (name != kReportMarkFile && name != "disturbances.csv" && name != "events.csv")) {
      return name;
    }
  }
  if (error) return "an entry that cannot be read";
  return {};
}

bool has_mark(const fs::path& directory) {
  std::ifstream in(directory / kReportMarkFile, std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head.find(kReportMarkText) != std::string::npos;
}

// Writes the directory's files and its entries to the disk.
void flush_directory(const fs::path& directory) {
#ifdef __linux__
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::syncfs(fd);
    ::close(fd);
  }
#else
  (void)directory;
#endif
}

// Exchanges two paths in one step where the system can; false when it cannot.
bool exchange(const fs::path& a, const fs::path& b) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
#else
  (void)a;
  (void)b;
  return false;
#endif
}

// The target as an absolute path without a trailing separator ("rep/" is "rep").
fs::path absolute_target(const fs::path& target, std::error_code& error) {
  fs::path absolute = fs::absolute(target, error).lexically_normal();
  if (absolute.filename().empty()) absolute = absolute.parent_path();
  return absolute;
}

}  // namespace

Result<fs::path> begin_report_directory(const fs::path& target) {
  std::error_code error;
  const fs::path absolute = absolute_target(target, error);
  if (error || absolute.filename().empty() || absolute.filename() == "..") {
    return make_error("cannot write a report to " + target.string());
  }
  if (fs::exists(absolute, error)) {
    if (!fs::is_directory(absolute, error)) {
      return make_error(target.string() + " exists and is not a directory");
    }
    // Replacing the directory removes all it holds: it must hold nothing a report does not
    // write, so that no file of the user's is lost with it.
    if (!fs::is_empty(absolute, error)) {
      const fs::path foreign = foreign_entry(absolute);
      if (!foreign.empty()) {
        return make_error(target.string() + " is not a report: it holds " + foreign.string() +
                          ", which a report does not write; choose an empty or new directory");
      }
      if (!has_mark(absolute)) {
        return make_error(target.string() + " is not a report: its " + kReportMarkFile +
                          " was not written by qvrtool report; choose an empty or new directory");
      }
    }
  }
  const fs::path parent = absolute.parent_path();
  if (!fs::is_directory(parent, error)) {
    return make_error("cannot write a report to " + target.string() + ": " + parent.string() +
                      " is not a directory");
  }
  const fs::path built =
      parent / ("." + absolute.filename().string() + ".part" + std::to_string(::getpid()));
  fs::remove_all(built, error);
  if (!fs::create_directory(built, error)) {
    return make_error("cannot create " + built.string() + ": " + error.message());
  }
  return built;
}

Status finish_report_directory(const fs::path& built, const fs::path& target) {
  flush_directory(built);
  std::error_code error;
  const fs::path absolute = absolute_target(target, error);
  if (fs::exists(absolute, error)) {
    if (exchange(built, absolute)) {
      fs::remove_all(built, error);  // now the previous report
      return {};
    }
    // Without an exchange: the previous report moves aside first, so that a failure between
    // the two renames leaves it complete under the aside name.
    const fs::path aside = built.string() + ".old";
    fs::rename(absolute, aside, error);
    if (error) {
      abandon_report_directory(built);
      return make_error("cannot replace " + target.string() + ": " + error.message());
    }
    fs::rename(built, absolute, error);
    if (error) {
      fs::rename(aside, absolute, error);
      abandon_report_directory(built);
      return make_error("cannot replace " + target.string());
    }
    fs::remove_all(aside, error);
    return {};
  }
  fs::rename(built, absolute, error);
  if (error) {
    abandon_report_directory(built);
    return make_error("cannot create " + target.string() + ": " + error.message());
  }
  return {};
}

void abandon_report_directory(const fs::path& built) {
  std::error_code ignored;
  fs::remove_all(built, ignored);
}

}  // namespace qvr::exports
