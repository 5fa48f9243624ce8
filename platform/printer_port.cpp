#include "platform/printer_port.h"

#include <chrono>
#include <thread>

namespace qvr::platform {
namespace {

constexpr double kCommandEndLookSeconds = 0.01;

constexpr std::uint8_t kNotTaken = kPrinterTimeOut | kPrinterSelected;
constexpr std::uint8_t kOffline = kPrinterIoError;

}  // namespace

CommandPrinterPort::CommandPrinterPort(Invocation invocation)
    : invocation_(std::move(invocation)) {}

CommandPrinterPort::~CommandPrinterPort() { finish(); }

bool CommandPrinterPort::previous_job_done() {
  if (!previous_) return true;
  const std::optional<int> exit_code = previous_->try_wait();
  if (!exit_code) return false;
  if (*exit_code != 0) ++job_failures_;
  previous_.reset();
  return true;
}

std::uint8_t CommandPrinterPort::status() {
  if (job_) {
    if (job_lost_) return kPrinterReadyStatus;
    return job_->input_writable() ? kPrinterReadyStatus : kPrinterSelected;
  }
  // A new job waits for the command of the one before.
  if (!previous_job_done()) return kPrinterSelected;
  return start_failed_ ? kOffline : kPrinterReadyStatus;
}

std::uint8_t CommandPrinterPort::send_byte(std::uint8_t byte) {
  if (!job_) {
    if (!previous_job_done()) return kNotTaken;
    ChildOptions options;
    options.input = ChildInput::Pipe;
    options.output = ChildOutput::Discard;
    Result<ChildProcess> started = ChildProcess::start(invocation_, options);
    start_failed_ = !started.ok();
    if (start_failed_) return kOffline | kPrinterTimeOut;
    job_.emplace(std::move(*started));
    job_lost_ = false;
    ++jobs_started_;
  }
  if (job_lost_) return kPrinterReadyStatus;
  std::size_t written = 0;
  const std::uint8_t one[] = {byte};
  switch (job_->write_input(one, written)) {
    case InputWrite::Written:
      return kPrinterReadyStatus;
    case InputWrite::Full:
      return kNotTaken;
    case InputWrite::Closed:
      break;
  }
  job_lost_ = true;
  ++job_failures_;
  return kPrinterReadyStatus;
}

bool CommandPrinterPort::wait_ready(double seconds) {
  if (job_) return job_lost_ || job_->input_writable(seconds);
  // The command of the job before has no descriptor to wait on: look at it now and then.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!previous_job_done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::duration<double>(kCommandEndLookSeconds));
  }
  return !start_failed_;
}

void CommandPrinterPort::end_job() {
  if (!job_) return;
  job_->close_input();
  // A job starts only once the command before it was collected, so previous_ is free.
  const bool lost = job_lost_;
  previous_ = std::move(job_);
  job_.reset();
  job_lost_ = false;
  if (lost) {
    // Already counted as a failure; its exit code is of no further interest.
    previous_->wait();
    previous_.reset();
  }
}

bool CommandPrinterPort::finish() {
  if (job_) end_job();
  if (previous_) {
    if (previous_->wait() != 0) ++job_failures_;
    previous_.reset();
  }
  // Every job so far: a failed command may already have been collected by a status query
  // before this call.
  return job_failures_ == 0 && !start_failed_;
}

std::uint8_t RecordingPrinterPort::status() {
  return ready_ && remaining_ != 0 ? kPrinterReadyStatus : kPrinterSelected;
}

std::uint8_t RecordingPrinterPort::send_byte(std::uint8_t byte) {
  if (!ready_ || remaining_ == 0) return kNotTaken;
  bytes_.push_back(byte);
  if (remaining_ > 0) --remaining_;
  return status();
}

Result<std::unique_ptr<PrinterPort>> open_printer_port(std::string_view setting,
                                                       const CommandInterpreter& interpreter) {
  using Kind = DevicePrinterPort::Kind;
  auto take_prefix = [&setting](std::string_view prefix) {
    if (!setting.starts_with(prefix)) return false;
    setting.remove_prefix(prefix.size());
    return true;
  };
  if (setting.empty())
    return std::unique_ptr<PrinterPort>(
        std::make_unique<DevicePrinterPort>("LPT1.OUT", Kind::File));
  if (take_prefix("command:")) {
    std::vector<std::string> words = split_words(setting);
    if (words.empty()) return make_error("The printer command is empty");
    std::optional<std::filesystem::path> program = interpreter.find_program(words.front());
    if (!program) return make_error("Printer command not found: " + words.front());
    Invocation invocation{*program, {words.begin() + 1, words.end()}};
    return std::unique_ptr<PrinterPort>(
        std::make_unique<CommandPrinterPort>(std::move(invocation)));
  }
  Kind kind = Kind::File;
  if (take_prefix("device:")) {
    kind = Kind::Device;
  } else if (take_prefix("printer:")) {
    return open_spooled_printer(setting);
  } else if (!take_prefix("file:") && names_printer_device(setting)) {
    kind = Kind::Device;
  }
  if (setting.empty()) return make_error("The printer setting names no path");
  return std::unique_ptr<PrinterPort>(
      std::make_unique<DevicePrinterPort>(std::filesystem::path(setting), kind));
}

}  // namespace qvr::platform
