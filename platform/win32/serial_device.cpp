// Serial ports on Windows: COM1 to COM9 (or any \\.\ device path) opened for overlapped I/O.
//
// The joint wait for the line, the input and the clock (platform/serial_wait.h) blocks on the
// port's "descriptor": here the event of an overlapped comm-event wait for a received byte,
// armed when it is asked for and set at once when bytes are already there.
//
// Reads never wait: the port's read time-outs are set to "return what is there". A wait for
// bytes is one overlapped read of a single byte with the time-outs "wait up to T for the
// first byte", finished by one wait on its event; the byte it brings is kept and comes out
// first from the next read. Bytes waiting are that byte plus the driver's input queue.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/serial_port.h"
#include "platform/win32/wide_text.h"

namespace qvr::platform {

namespace {

std::string last_error_text() {
  return std::system_category().message(static_cast<int>(::GetLastError()));
}

// "COM3" and "com3:" become \\.\COM3 (the only form that reaches COM10 and above too);
// anything else is used as written.
std::wstring device_name(const std::string& path) {
  std::string name = path;
  if (!name.empty() && name.back() == ':') name.pop_back();
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (upper.size() > 3 && upper.starts_with("COM") &&
      upper.find_first_not_of("0123456789", 3) == std::string::npos) {
    return L"\\\\.\\" + widen(upper);
  }
  return widen(path);
}

DWORD timeout_milliseconds(double seconds) {
  if (!std::isfinite(seconds)) return MAXDWORD - 1;
  if (seconds <= 0) return 0;
  return static_cast<DWORD>(std::min(std::ceil(seconds * 1000.0), 24.0 * 3600 * 1000));
}

class OverlappedEvent {
 public:
  OverlappedEvent() { overlapped_.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }
  ~OverlappedEvent() {
    if (overlapped_.hEvent != nullptr) ::CloseHandle(overlapped_.hEvent);
  }
  OverlappedEvent(const OverlappedEvent&) = delete;
  OverlappedEvent& operator=(const OverlappedEvent&) = delete;
  OVERLAPPED* get() {
    ::ResetEvent(overlapped_.hEvent);
    overlapped_.Offset = 0;
    overlapped_.OffsetHigh = 0;
    return &overlapped_;
  }
  HANDLE event() const { return overlapped_.hEvent; }

 private:
  OVERLAPPED overlapped_{};
};

class DeviceSerialPort final : public SerialPort {
 public:
  DeviceSerialPort(HANDLE handle, SerialSettings settings) : handle_(handle), settings_(settings) {
    comm_overlapped_.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetCommMask(handle_, EV_RXCHAR);
  }
  ~DeviceSerialPort() override {
    close();
    if (comm_overlapped_.hEvent != nullptr) ::CloseHandle(comm_overlapped_.hEvent);
  }
  DeviceSerialPort(const DeviceSerialPort&) = delete;
  DeviceSerialPort& operator=(const DeviceSerialPort&) = delete;

  using SerialPort::write;
  Status write(std::span<const std::uint8_t> bytes) override {
    if (!is_open()) return make_error("The serial port is not open.");
    if (settings_.watch_clear_to_send && !wait_clear_to_send()) {
      return make_error("Time-out waiting for clear-to-send.");
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD written = 0;
      OVERLAPPED* overlapped = write_event_.get();
      const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 65536));
      if (::WriteFile(handle_, bytes.data() + done, count, &written, overlapped) == 0) {
        if (::GetLastError() != ERROR_IO_PENDING) {
          return make_error("Serial write failed: " + last_error_text());
        }
        if (::GetOverlappedResult(handle_, overlapped, &written, TRUE) == 0) {
          return make_error("Serial write failed: " + last_error_text());
        }
      }
      // The write time-out ran out with nothing taken: the line is stuck.
      if (written == 0) return make_error("The serial port does not take the bytes.");
      done += written;
    }
    return {};
  }

  std::size_t bytes_waiting() override {
    if (!is_open()) return 0;
    return (lookahead_ ? 1 : 0) + driver_queue();
  }

  std::vector<std::uint8_t> read(std::size_t max_bytes) override {
    std::vector<std::uint8_t> bytes;
    if (!is_open() || max_bytes == 0) return bytes;
    if (lookahead_) {
      bytes.push_back(*lookahead_);
      lookahead_.reset();
    }
    const std::size_t wanted = std::min(max_bytes - bytes.size(), driver_queue());
    if (wanted == 0) return bytes;
    const std::size_t had = bytes.size();
    bytes.resize(had + wanted);
    const DWORD got = read_now(bytes.data() + had, static_cast<DWORD>(wanted), 0, false);
    bytes.resize(had + got);
    return bytes;
  }

  int descriptor() const override {
    if (!is_open()) return -1;
    if (comm_wait_pending_) {
      DWORD ignored = 0;
      if (::GetOverlappedResult(handle_, &comm_overlapped_, &ignored, FALSE) == 0 &&
          ::GetLastError() == ERROR_IO_INCOMPLETE) {
        return event_number();  // still armed
      }
      comm_wait_pending_ = false;
    }
    ::ResetEvent(comm_overlapped_.hEvent);
    if (::WaitCommEvent(handle_, &comm_events_, &comm_overlapped_) != 0) {
      ::SetEvent(comm_overlapped_.hEvent);  // an event at once
    } else if (::GetLastError() == ERROR_IO_PENDING) {
      comm_wait_pending_ = true;
    } else {
      ::SetEvent(comm_overlapped_.hEvent);  // no comm events: let the caller look again
    }
    // Bytes that came before the wait was armed signal no event of their own.
    if (lookahead_ || queued_bytes() > 0) ::SetEvent(comm_overlapped_.hEvent);
    return event_number();
  }
  int baud() const override { return settings_.baud; }

  bool clear_to_send() override {
    if (!is_open()) return false;
    DWORD lines = 0;
    // A port without modem lines cannot say; it never holds data back.
    if (::GetCommModemStatus(handle_, &lines) == 0) return true;
    return (lines & MS_CTS_ON) != 0;
  }

  bool wait_readable(double timeout_seconds) override {
    if (!is_open()) return false;
    if (bytes_waiting() > 0) return true;
    std::uint8_t byte = 0;
    if (read_now(&byte, 1, timeout_milliseconds(timeout_seconds), true) == 1) {
      lookahead_ = byte;
      return true;
    }
    return false;
  }

  void pass_time(double seconds) override {
    if (std::isfinite(seconds) && seconds > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
  }

  void close() override {
    if (!is_open()) return;
    if (comm_wait_pending_) {
      ::CancelIo(handle_);
      DWORD ignored = 0;
      ::GetOverlappedResult(handle_, &comm_overlapped_, &ignored, TRUE);
      comm_wait_pending_ = false;
    }
    // Dropping DTR makes a modem end its call.
    ::EscapeCommFunction(handle_, CLRDTR);
    ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    lookahead_.reset();
  }
  bool is_open() const override { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  static constexpr auto kClearToSendCheck = std::chrono::milliseconds(10);

  std::size_t driver_queue() { return queued_bytes(); }

  std::size_t queued_bytes() const {
    DWORD errors = 0;
    COMSTAT status{};
    if (::ClearCommError(handle_, &errors, &status) == 0) return 0;
    return status.cbInQue;
  }

  // Win32 kernel handles fit in 32 bits, so the event passes as an int.
  int event_number() const {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(comm_overlapped_.hEvent));
  }

  // Reads up to count bytes: with wait_first, waiting up to milliseconds for the first one;
  // else taking only what is there.
  DWORD read_now(std::uint8_t* out, DWORD count, DWORD milliseconds, bool wait_first) {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (wait_first && milliseconds > 0) {
      timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
      timeouts.ReadTotalTimeoutConstant = milliseconds;
    }
    timeouts.WriteTotalTimeoutConstant = kWriteStallMilliseconds;
    ::SetCommTimeouts(handle_, &timeouts);
    DWORD got = 0;
    OVERLAPPED* overlapped = read_event_.get();
    if (::ReadFile(handle_, out, count, &got, overlapped) != 0) return got;
    if (::GetLastError() != ERROR_IO_PENDING) return 0;
    // One wait; the read's own time-out ends it, the extra second only guards a driver
    // that ignores it.
    const DWORD limit = milliseconds >= MAXDWORD - 1001 ? INFINITE : milliseconds + 1000;
    if (::WaitForSingleObject(read_event_.event(), limit) != WAIT_OBJECT_0) {
      ::CancelIo(handle_);
    }
    if (::GetOverlappedResult(handle_, overlapped, &got, TRUE) == 0) return 0;
    return got;
  }

  bool wait_clear_to_send() {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(settings_.clear_to_send_seconds));
    for (;;) {
      if (clear_to_send()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(kClearToSendCheck);
    }
  }

  static constexpr DWORD kWriteStallMilliseconds = 10000;

  HANDLE handle_;
  SerialSettings settings_;
  OverlappedEvent read_event_;
  OverlappedEvent write_event_;
  std::optional<std::uint8_t> lookahead_;
  mutable OVERLAPPED comm_overlapped_{};
  mutable DWORD comm_events_ = 0;
  mutable bool comm_wait_pending_ = false;
};

}  // namespace

Result<std::unique_ptr<SerialPort>> open_serial_device(const std::string& device_path,
                                                       const SerialSettings& settings) {
  if (!is_supported_baud(settings.baud)) {
    return make_error("Unsupported baud rate " + std::to_string(settings.baud) + ".");
  }
  if (device_path.empty()) return make_error("No device is set for the serial port.");
  const std::wstring name = device_name(device_path);
  HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return make_error("Cannot open " + device_path + ": " + last_error_text());
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (::GetCommState(handle, &dcb) == 0) {
    ::CloseHandle(handle);
    return make_error(device_path + " is not a serial device.");
  }
  dcb.BaudRate = static_cast<DWORD>(settings.baud);
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  // No flow control by the driver; carrier detect and data-set-ready are never watched.
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  // DTR and RTS up, so that a modem or a direct line sees the port ready.
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  if (::SetCommState(handle, &dcb) == 0) {
    const std::string message = "Cannot set up " + device_path + ": " + last_error_text();
    ::CloseHandle(handle);
    return make_error(message);
  }
  ::SetupComm(handle, 8192, 8192);
  ::PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
  return std::unique_ptr<SerialPort>(std::make_unique<DeviceSerialPort>(handle, settings));
}

}  // namespace qvr::platform
