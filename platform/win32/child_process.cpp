// The Windows side of the child-process service: CreateProcess with the program named
// outright (no search, no shell) and a command line quoted so that the child's C runtime
// splits it back into exactly the arguments given; a pipe to its standard input whose
// writing end never blocks; WaitForSingleObject for its end.
#include "platform/child_process.h"

#include <windows.h>

#include <string>
#include <system_error>

#include "platform/win32/wide_text.h"

namespace qvr::platform {

struct ChildProcess::Handle {
  HANDLE process = nullptr;
  HANDLE input = nullptr;  // the writing end of the input pipe
  std::optional<int> exit_code;
};

namespace {

// Appends one argument as the Microsoft C runtime reads it back: bare when it has no blank
// and no quote, else in quotes, with a quote written as \" and the backslashes before a quote
// (or before the closing quote) doubled.
void append_quoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(2 * backslashes + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// A command interpreter (COMSPEC /C text) reads the text after /C by its own rules rather
// than the C runtime's: it gets the text as written.
bool is_interpreter_call(const Invocation& invocation) {
  return invocation.arguments.size() == 2 &&
         (invocation.arguments[0] == "/C" || invocation.arguments[0] == "/c");
}

std::wstring command_line(const Invocation& invocation) {
  std::wstring line;
  append_quoted(line, invocation.program.wstring());
  if (is_interpreter_call(invocation)) {
    line += L" /C ";
    line += widen(invocation.arguments[1]);
    return line;
  }
  for (const std::string& argument : invocation.arguments) {
    line += L' ';
    append_quoted(line, widen(argument));
  }
  return line;
}

std::string describe_last_error() {
  return std::system_category().message(static_cast<int>(::GetLastError()));
}

void close_handle(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  handle = nullptr;
}

// An inheritable handle for the child's output: NUL, or the file (created or emptied).
HANDLE open_output(const ChildOptions& options) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const std::wstring name =
      options.output == ChildOutput::File ? options.output_file.wstring() : L"NUL";
  const DWORD disposition = options.output == ChildOutput::File ? CREATE_ALWAYS : OPEN_EXISTING;
  return ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ChildProcess::ChildProcess(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept = default;

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::move(other.handle_);
  }
  return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release() {
  if (!handle_) return;
  close_input();
  wait();
  close_handle(handle_->process);
  handle_.reset();
}

Result<ChildProcess> ChildProcess::start(const Invocation& invocation,
                                         const ChildOptions& options) {
  auto handle = std::make_unique<Handle>();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE read_end = nullptr;
  HANDLE output = nullptr;
  const bool own_handles =
      options.input == ChildInput::Pipe || options.output != ChildOutput::Inherit;
  if (options.input == ChildInput::Pipe) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (::CreatePipe(&read_end, &handle->input, &inherit, 0) == 0) {
      return make_error("Cannot create a pipe: " + describe_last_error());
    }
    // Only the child's end is inherited; the writing end never blocks (a full pipe takes
    // nothing, as a busy printer).
    ::SetHandleInformation(handle->input, HANDLE_FLAG_INHERIT, 0);
    DWORD no_wait = PIPE_NOWAIT;
    ::SetNamedPipeHandleState(handle->input, &no_wait, nullptr, nullptr);
  }
  if (options.output != ChildOutput::Inherit) {
    output = open_output(options);
    if (output == INVALID_HANDLE_VALUE) {
      close_handle(read_end);
      close_handle(handle->input);
      return make_error("Cannot open " + options.output_file.string() + ": " +
                        describe_last_error());
    }
  }
  if (own_handles) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read_end != nullptr ? read_end : ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output != nullptr ? output : ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = output != nullptr ? output : ::GetStdHandle(STD_ERROR_HANDLE);
  }
  std::wstring line = command_line(invocation);
  const std::wstring program = invocation.program.wstring();
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
  const std::string failure = started ? std::string() : describe_last_error();
  close_handle(read_end);
  close_handle(output);
  if (!started) {
    close_handle(handle->input);
    return make_error("Cannot start " + invocation.program.string() + ": " + failure);
  }
  ::CloseHandle(process.hThread);
  handle->process = process.hProcess;
  return ChildProcess(std::move(handle));
}

bool ChildProcess::input_writable(double) const {
  // An anonymous pipe has no wait for room; its writing end never blocks and takes what fits
  // (nothing when full, which write_input reports), so an open pipe counts as writable.
  return handle_ && handle_->input != nullptr;
}

InputWrite ChildProcess::write_input(std::span<const std::uint8_t> bytes, std::size_t& written) {
  written = 0;
  if (!handle_ || handle_->input == nullptr) return InputWrite::Closed;
  if (bytes.empty()) return InputWrite::Written;
  const auto count = static_cast<DWORD>(bytes.size() > 65536 ? 65536 : bytes.size());
  DWORD done = 0;
  if (::WriteFile(handle_->input, bytes.data(), count, &done, nullptr) == 0) {
    return InputWrite::Closed;  // the child ended or closed its input
  }
  if (done == 0) return InputWrite::Full;
  written = done;
  return InputWrite::Written;
}

void ChildProcess::close_input() {
  if (handle_) close_handle(handle_->input);
}

std::optional<int> ChildProcess::try_wait() {
  if (!handle_) return std::nullopt;
  if (handle_->exit_code) return handle_->exit_code;
  if (::WaitForSingleObject(handle_->process, 0) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 255;
  if (::GetExitCodeProcess(handle_->process, &code) == 0) code = 255;
  handle_->exit_code = static_cast<int>(code);
  return handle_->exit_code;
}

int ChildProcess::wait() {
  if (!handle_) return 255;
  if (handle_->exit_code) return *handle_->exit_code;
  ::WaitForSingleObject(handle_->process, INFINITE);
  return try_wait().value_or(255);
}

Result<int> run_child(const Invocation& invocation, const ChildOptions& options) {
  Result<ChildProcess> child = ChildProcess::start(invocation, options);
  if (!child) return make_error(child.error());
  child->close_input();
  return child->wait();
}

}  // namespace qvr::platform
