// Free memory for the start-up check and the Disk Free Space report: the memory the system
// can still give the program, from /proc/meminfo.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qvr::shell {

// Start-up warns when less than this many units of 1024 bytes are free.
inline constexpr std::uint64_t kLowMemoryKilobytes = 120;

// "MemAvailable:" (or, on kernels without it, "MemFree:") of a /proc/meminfo text, in bytes.
std::optional<std::uint64_t> available_memory_from_meminfo(std::string_view meminfo);

// The figure of the running system; nullopt when /proc/meminfo cannot be read.
std::optional<std::uint64_t> system_available_memory();

}  // namespace qvr::shell
