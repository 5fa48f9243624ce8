#include "testkit/temp_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <system_error>

namespace qvr::testkit {

TempDirectory::TempDirectory(std::string_view prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("qvr_" + std::string(prefix) + "_XXXXXX"))
          .string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary directory " << pattern;
  }
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace qvr::testkit
