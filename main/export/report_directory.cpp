#include "main/export/report_directory.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace qvr::exports {

namespace fs = std::filesystem;

namespace {

bool is_report(const fs::path& directory) {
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
    if (!fs::is_empty(absolute, error) && !is_report(absolute)) {
      return make_error(target.string() +
                        " holds files that are not a report; choose an empty or new directory");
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
