// The plot cache's data file through the resident driver's client-file services: open (20h),
// close (21h), write (22h) and read (23h) of one file at byte positions.
#pragma once

#include <functional>

#include "launcher/driver_registers.h"
#include "main/database/plot_cache.h"

namespace qvr::plots {

class DriverCacheFile final : public database::CacheFile {
 public:
  // call: one service call of the driver (the installed driver in the running program).
  explicit DriverCacheFile(std::function<void(launcher::Registers&)> call)
      : call_(std::move(call)) {}

  bool open(const std::string& name) override;
  bool close() override;
  bool write(std::uint32_t position, std::span<const std::uint8_t> data) override;
  bool read(std::uint32_t position, std::span<std::uint8_t> buffer) override;

 private:
  // One read or write of at most 65535 bytes (the byte count travels in CX).
  bool transfer(std::uint8_t function, std::uint32_t position, std::span<std::uint8_t> bytes);

  std::function<void(launcher::Registers&)> call_;
};

// The installed driver's service entry.
void call_installed_driver_service(launcher::Registers& registers);

}  // namespace qvr::plots
