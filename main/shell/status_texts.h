// Texts of the status line and of the "Disk Free Space" report.
#pragma once

#include <cstdint>
#include <string>

namespace qvr::shell {

// "ddd dd mmm yyyy", e.g. "Tue 06 Dec 1994".
std::string status_date_text(int year, int month, int day);

// The running time of a remote session: seconds counted from 0, wrapping after 6 hours.
class SessionClock {
 public:
  void reset() { seconds_ = 0; }
  void tick() { seconds_ = (seconds_ + 1) % kWrapSeconds; }
  std::int32_t seconds() const { return seconds_; }
  std::string text() const;  // "hh:mm:ss"

  static constexpr std::int32_t kWrapSeconds = 6 * 3600;

 private:
  std::int32_t seconds_ = 0;
};

// The alert text of "Disk Free Space": "|Drive C: has 4.88 Meg free|Free DOS RAM is 654321
// Bytes". Free space in megabytes of 1024000 bytes (" Meg") or, below one, in kilobytes of
// 1024 (" Kb"), cut to two decimals.
std::string disk_free_text(char drive, std::uint64_t free_bytes, std::uint64_t free_memory_bytes);

}  // namespace qvr::shell
