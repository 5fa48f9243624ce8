/*
 * Makes a uniquely named directory when constructed and removes it with its contents when
 * destroyed. A failure to make it is reported to the running test, but the object still holds a
 * path.
 */
#include "testkit/temp_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#ifdef _WIN32
#include <process.h>
#endif

#include <string>
#include <system_error>

namespace qvr::testkit {

TempDirectory::TempDirectory(std::string_view prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("qvr_" + std::string(prefix) + "_XXXXXX"))
          .string();
#ifdef _WIN32
  // No mkdtemp: the pattern's X's become the process's and a counter's digits until a new
  // directory is made.
  static unsigned serial = 0;
  std::error_code error;
  std::string made;
  for (int attempt = 0; attempt < 1000 && made.empty(); ++attempt) {
    std::string candidate = pattern;
    // Process 12345 with serial 1 gives 345001; process 5 gives 5001, padded to 005001. The sum
    // stays below 1000000, so the digits fit the six X's.
    const std::string digits =
        std::to_string(static_cast<unsigned>(_getpid()) % 1000u * 1000u + ++serial % 1000u);
    candidate.replace(candidate.size() - 6, 6, std::string(6 - digits.size(), '0') + digits);
    // False for a name that already exists, which leads to the next serial.
    if (std::filesystem::create_directory(candidate, error)) made = candidate;
  }
  if (made.empty()) ADD_FAILURE() << "cannot make a temporary directory " << pattern;
  path_ = made.empty() ? pattern : made;
#else
  // mkdtemp() writes the final name into pattern itself.
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary directory " << pattern;
  }
  path_ = pattern;
#endif
}

TempDirectory::~TempDirectory() {
  // With an error code, a file that cannot be removed does not throw from the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace qvr::testkit
