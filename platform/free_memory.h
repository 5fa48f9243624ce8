// Free memory, the one reading of it for every program: the memory the system can still give
// a program, from /proc/meminfo. The start-up check, Disk Free Space and the popups' save
// areas all ask this.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qvr::platform {

// "MemAvailable:" (or, on kernels without it, "MemFree:") of a /proc/meminfo text, in bytes;
// nullopt when neither line holds a number.
std::optional<std::uint64_t> available_memory_from_meminfo(std::string_view meminfo);

// The figure of the running system; nullopt when /proc/meminfo cannot be read.
std::optional<std::uint64_t> free_memory();

}  // namespace qvr::platform
