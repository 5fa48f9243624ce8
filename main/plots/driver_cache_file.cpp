/*
 * Carries out file operations by filling a register set and passing it to the driver call given at
 * construction. The function number goes in the high byte of AX, and AX comes back as 0 on
 * success. Reads and writes share transfer, which splits long buffers into pieces.
 */
#include "main/plots/driver_cache_file.h"

#include <algorithm>
#include <vector>

#include "launcher/resident_driver.h"

namespace qvr::plots {

namespace {
constexpr std::size_t kLargestTransfer = 0xFFFF;
constexpr std::uint16_t kDone = 0;
}  // namespace

void call_installed_driver_service(launcher::Registers& registers) {
  launcher::call_installed_driver(registers);
}

bool DriverCacheFile::open(const std::string& name) {
  // Kept in a local because ES:DI only refers to the bytes, which must live until the call
  // returns.
  std::vector<std::uint8_t> text = launcher::zero_terminated(name);
  launcher::Registers r;
  r.ax = launcher::kOpenClientFile << 8;
  r.es_di = text;
  call_(r);
  return r.ax == kDone;
}

bool DriverCacheFile::close() {
  launcher::Registers r;
  r.ax = launcher::kCloseClientFile << 8;
  call_(r);
  return r.ax == kDone;
}

bool DriverCacheFile::transfer(std::uint8_t function, std::uint32_t position,
                               std::span<std::uint8_t> bytes) {
  bool ok = true;
  // 70000 bytes go as 65535 and then 4465. A failed piece does not stop the loop, but makes the
  // result false; an empty buffer makes no call and succeeds.
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t count = std::min(kLargestTransfer, bytes.size() - done);
    const auto at = static_cast<std::uint32_t>(position + done);
    launcher::Registers r;
    r.ax = static_cast<std::uint16_t>(function << 8);
    r.cx = static_cast<std::uint16_t>(count);
    // The 32-bit position is split in two: 12345 hex gives BX 2345 and DX 1.
    r.bx = static_cast<std::uint16_t>(at & 0xFFFF);
    r.dx = static_cast<std::uint16_t>(at >> 16);
    r.es_di = bytes.subspan(done, count);
    call_(r);
    ok = ok && r.ax == kDone;
    done += count;
  }
  return ok;
}

bool DriverCacheFile::write(std::uint32_t position, std::span<const std::uint8_t> data) {
  // The driver's ES:DI is a writable span; a write leaves the bytes as they are.
  std::vector<std::uint8_t> copy(data.begin(), data.end());
  return transfer(launcher::kWriteClientFile, position, copy);
}

bool DriverCacheFile::read(std::uint32_t position, std::span<std::uint8_t> buffer) {
  return transfer(launcher::kReadClientFile, position, buffer);
}

}  // namespace qvr::plots
