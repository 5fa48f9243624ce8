// The printer port's devices, files and command pipes on Windows, and Windows printers by
// name through the spooler.
//
// A device (\\.\LPT1) or a file is a C runtime descriptor opened binary; Windows cannot tell
// whether a device would take a byte without trying, so it counts as ready and a byte it
// refuses reports a time-out. A named printer gets each picture as one RAW print job.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winspool.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/printer_port.h"
#include "platform/win32/wide_text.h"

namespace qvr::platform {
namespace {

constexpr std::uint8_t kNotTaken = kPrinterTimeOut | kPrinterSelected;
constexpr std::uint8_t kOffline = kPrinterIoError;

enum class ByteWrite { Taken, Busy, Broken };

ByteWrite write_byte(int fd, std::uint8_t byte) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return ByteWrite::Broken;
  DWORD written = 0;
  if (::WriteFile(handle, &byte, 1, &written, nullptr) == 0) return ByteWrite::Broken;
  return written == 1 ? ByteWrite::Taken : ByteWrite::Busy;
}

// A Windows printer fed through the spooler: the first byte of a picture starts a RAW job,
// the end of the picture ends it. Bytes are handed over in blocks.
class SpooledPrinterPort final : public PrinterPort {
 public:
  SpooledPrinterPort(HANDLE printer, std::wstring name)
      : printer_(printer), name_(std::move(name)) {}
  ~SpooledPrinterPort() override {
    end_job();
    ::ClosePrinter(printer_);
  }
  SpooledPrinterPort(const SpooledPrinterPort&) = delete;
  SpooledPrinterPort& operator=(const SpooledPrinterPort&) = delete;

  std::uint8_t status() override { return broken_ ? kOffline : kPrinterReadyStatus; }

  std::uint8_t send_byte(std::uint8_t byte) override {
    if (broken_) return kOffline | kPrinterTimeOut;
    if (!in_job_ && !start_job()) return kOffline | kPrinterTimeOut;
    pending_.push_back(byte);
    if (pending_.size() >= kBlockBytes && !flush()) return kOffline | kPrinterTimeOut;
    return kPrinterReadyStatus;
  }

  bool wait_ready(double) override { return !broken_; }

  void end_job() override {
    if (!in_job_) return;
    flush();
    ::EndPagePrinter(printer_);
    ::EndDocPrinter(printer_);
    in_job_ = false;
  }

 private:
  static constexpr std::size_t kBlockBytes = 4096;

  bool start_job() {
    std::wstring document = L"433 picture";
    std::wstring datatype = L"RAW";
    DOC_INFO_1W info{document.data(), nullptr, datatype.data()};
    if (::StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info)) == 0) {
      broken_ = true;
      return false;
    }
    ::StartPagePrinter(printer_);
    in_job_ = true;
    return true;
  }

  bool flush() {
    std::size_t at = 0;
    while (at < pending_.size()) {
      DWORD written = 0;
      if (::WritePrinter(printer_, pending_.data() + at, static_cast<DWORD>(pending_.size() - at),
                         &written) == 0 ||
          written == 0) {
        broken_ = true;
        pending_.clear();
        return false;
      }
      at += written;
    }
    pending_.clear();
    return true;
  }

  HANDLE printer_;
  std::wstring name_;
  std::vector<std::uint8_t> pending_;
  bool in_job_ = false;
  bool broken_ = false;
};

}  // namespace

DevicePrinterPort::DevicePrinterPort(std::filesystem::path path, Kind kind)
    : path_(std::move(path)), kind_(kind) {}

DevicePrinterPort::~DevicePrinterPort() {
  if (fd_ >= 0) ::_close(fd_);
}

bool DevicePrinterPort::ensure_open() {
  if (fd_ >= 0) return true;
  // A file is opened for appending only, so every write lands at its end (the runtime's
  // own append mode would not cover the WriteFile calls below).
  const bool file = kind_ == Kind::File;
  HANDLE handle = ::CreateFileW(path_.c_str(), file ? FILE_APPEND_DATA : GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                file ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd_ < 0) ::CloseHandle(handle);
  return fd_ >= 0;
}

std::uint8_t DevicePrinterPort::status() {
  if (!ensure_open()) return kOffline;
  return kPrinterReadyStatus;
}

bool DevicePrinterPort::wait_ready(double) { return ensure_open(); }

std::uint8_t DevicePrinterPort::send_byte(std::uint8_t byte) {
  if (!ensure_open()) return kOffline | kPrinterTimeOut;
  switch (write_byte(fd_, byte)) {
    case ByteWrite::Taken:
      return kPrinterReadyStatus;
    case ByteWrite::Busy:
      return kNotTaken;
    case ByteWrite::Broken:
      break;
  }
  // The device went away (unplugged): open it again at the next status query.
  ::_close(fd_);
  fd_ = -1;
  return kOffline | kPrinterTimeOut;
}

bool names_printer_device(std::string_view path) {
  if (path.starts_with("\\\\.\\")) return true;
  std::string name(path);
  if (!name.empty() && name.back() == ':') name.pop_back();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name == "PRN") return true;
  return name.size() == 4 && name.starts_with("LPT") && name[3] >= '1' && name[3] <= '9';
}

Result<std::unique_ptr<PrinterPort>> open_spooled_printer(std::string_view name) {
  if (name.empty()) return make_error("The printer setting names no printer");
  std::wstring wide_name = widen(name);
  HANDLE printer = nullptr;
  if (::OpenPrinterW(wide_name.data(), &printer, nullptr) == 0) {
    return make_error("Windows printer not found: " + std::string(name));
  }
  return std::unique_ptr<PrinterPort>(
      std::make_unique<SpooledPrinterPort>(printer, std::move(wide_name)));
}

}  // namespace qvr::platform
