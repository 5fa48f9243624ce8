// Starting and waiting for child processes on Windows: CreateProcess with the program named
// outright (no search, no shell) and a command line quoted so that the child's C runtime
// splits it back into exactly the arguments given.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/command_interpreter.h"
#include "platform/win32/wide_text.h"

namespace qvr::platform {
namespace {

namespace fs = std::filesystem;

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
    if (c == L'"')
      line.append(2 * backslashes + 1, L'\\');
    else
      line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// A command interpreter (COMSPEC /C text) reads the text after /C itself, by its own rules
// rather than the C runtime's: it gets the text as written.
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

// The handles of children started with a pipe, by process id, until finish() waits for them.
std::mutex children_mutex;
std::map<int, HANDLE> child_handles;

HANDLE open_null_device() {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, OPEN_EXISTING, 0, nullptr);
}

// Starts the invocation with the given standard handles (nullptr: the parent's own).
Result<PROCESS_INFORMATION> start(const Invocation& invocation, HANDLE input, HANDLE output) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (input != nullptr || output != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input != nullptr ? input : ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output != nullptr ? output : ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = output != nullptr ? output : ::GetStdHandle(STD_ERROR_HANDLE);
  }
  std::wstring line = command_line(invocation);
  PROCESS_INFORMATION process{};
  const std::wstring program = invocation.program.wstring();
  if (::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process) == 0) {
    return make_error("Cannot start " + invocation.program.string() + ": " + describe_last_error());
  }
  ::CloseHandle(process.hThread);
  return process;
}

int wait_for(HANDLE process) {
  ::WaitForSingleObject(process, INFINITE);
  DWORD code = 255;
  if (::GetExitCodeProcess(process, &code) == 0) code = 255;
  ::CloseHandle(process);
  return static_cast<int>(code);
}

}  // namespace

InterpreterSettings InterpreterSettings::from_environment() {
  InterpreterSettings settings;
  if (const char* comspec = std::getenv("COMSPEC")) settings.comspec = comspec;
  if (const char* path = std::getenv("PATH")) settings.search_path = path;
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (length == 0) return settings;
    if (length < self.size()) {
      self.resize(length);
      break;
    }
    self.resize(self.size() * 2);
  }
  settings.program_directory = fs::path(self).parent_path();
  return settings;
}

ChildWithInput::~ChildWithInput() { finish(); }

int ChildWithInput::finish() {
  if (exit_code_) return *exit_code_;
  if (input_fd_ >= 0) {
    ::_close(input_fd_);
    input_fd_ = -1;
  }
  HANDLE process = nullptr;
  {
    std::lock_guard lock(children_mutex);
    auto found = child_handles.find(pid_);
    if (found != child_handles.end()) {
      process = found->second;
      child_handles.erase(found);
    }
  }
  exit_code_ = process != nullptr ? wait_for(process) : 255;
  return *exit_code_;
}

Result<int> run_invocation(const Invocation& invocation, ChildOutput output) {
  HANDLE null_device = nullptr;
  if (output == ChildOutput::Discard) {
    null_device = open_null_device();
    if (null_device == INVALID_HANDLE_VALUE) null_device = nullptr;
  }
  Result<PROCESS_INFORMATION> process = start(invocation, nullptr, null_device);
  if (null_device != nullptr) ::CloseHandle(null_device);
  if (!process) return make_error(process.error());
  return wait_for(process->hProcess);
}

Result<std::unique_ptr<ChildWithInput>> start_with_input(const Invocation& invocation) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (::CreatePipe(&read_end, &write_end, &inherit, 0) == 0) {
    return make_error("Cannot create a pipe: " + describe_last_error());
  }
  // Only the child's end is inherited; the writing end never blocks (a full pipe takes
  // nothing, as a busy printer).
  ::SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
  DWORD no_wait = PIPE_NOWAIT;
  ::SetNamedPipeHandleState(write_end, &no_wait, nullptr, nullptr);
  HANDLE null_device = open_null_device();
  if (null_device == INVALID_HANDLE_VALUE) null_device = nullptr;
  Result<PROCESS_INFORMATION> process = start(invocation, read_end, null_device);
  ::CloseHandle(read_end);
  if (null_device != nullptr) ::CloseHandle(null_device);
  if (!process) {
    ::CloseHandle(write_end);
    return make_error(process.error());
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY | _O_BINARY);
  const int pid = static_cast<int>(process->dwProcessId);
  {
    std::lock_guard lock(children_mutex);
    child_handles[pid] = process->hProcess;
  }
  return std::make_unique<ChildWithInput>(pid, fd);
}

}  // namespace qvr::platform
