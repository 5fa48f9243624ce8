/*
 * Runs the parser over a table of short meminfo texts, then asks the running system once.
 */
#include "platform/free_memory.h"

#include <gtest/gtest.h>

namespace qvr::platform {
namespace {

TEST(FreeMemory, ReadFromMeminfo) {
  struct Case {
    const char* name;
    const char* meminfo;
    std::optional<std::uint64_t> bytes;
  };
  // The fourth case falls back to MemFree and gives 3 * 1024 = 3072 bytes. The last figure has 20
  // digits, more than 64 bits can hold, and there is no MemFree line to fall back on.
  const Case cases[] = {
      {"available memory, not the free pages",
       "MemTotal:       16316412 kB\nMemFree:          512000 kB\nMemAvailable:    8000000 kB\n",
       8000000ull * 1024},
      {"an old kernel without MemAvailable: the free pages", "MemFree:  640 kB\n", 640ull * 1024},
      {"no figure", "MemTotal: 1 kB\n", std::nullopt},
      {"a line without a number", "MemAvailable: kB\nMemFree: 3 kB\n", 3ull * 1024},
      {"a figure too large for bytes", "MemAvailable: 99999999999999999999 kB\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(available_memory_from_meminfo(c.meminfo), c.bytes);
  }
  EXPECT_TRUE(free_memory().has_value());  // every Linux system has /proc/meminfo
}

}  // namespace
}  // namespace qvr::platform
