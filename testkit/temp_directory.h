// A fresh directory below the system's temporary directory for one test, removed with the
// object. Its path is short (the resident driver takes file names of at most 80 characters)
// and unique across the test processes ctest runs side by side.
#pragma once

#include <filesystem>
#include <string_view>

namespace qvr::testkit {

class TempDirectory {
 public:
  // prefix names the directory for a person who finds it left behind ("qvr_" + prefix + ...).
  explicit TempDirectory(std::string_view prefix = "test");
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace qvr::testkit
