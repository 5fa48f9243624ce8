// Child processes: a program started from an argument vector, never through a shell, with
// its standard input inherited or fed through a pipe, and waited for to learn its exit code.
//
// Everything in the package that starts another program comes here: the launcher's command
// interpreter, the picture converter runs and a printer command on LPT1. The interface holds
// no operating-system types; the handle behind it is the backend's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace qvr::platform {

// A program and its arguments, ready to be started without any further interpretation.
struct Invocation {
  std::filesystem::path program;       // the file that is executed
  std::vector<std::string> arguments;  // argv[1] onwards
};

enum class ChildInput {
  Inherit,  // the parent's own standard input
  Pipe,     // a pipe the parent writes with write_input()
};

// Where the child's standard output and standard error go.
enum class ChildOutput {
  Inherit,  // the parent's own
  Discard,  // nowhere
  File,     // both into ChildOptions::output_file (created or emptied)
};

struct ChildOptions {
  ChildInput input = ChildInput::Inherit;
  ChildOutput output = ChildOutput::Inherit;
  std::filesystem::path output_file;  // for ChildOutput::File
};

// What a write to the child's input pipe did.
enum class InputWrite {
  Written,  // bytes were taken (the count says how many)
  Full,     // the pipe takes nothing now; try again later
  Closed,   // the child no longer reads its input (it ended or closed it)
};

class ChildProcess {
 public:
  // Starts the program. Fails with a readable message when it cannot be started.
  static Result<ChildProcess> start(const Invocation& invocation, const ChildOptions& options = {});

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Closes the input pipe and waits for the child, so that none is left behind.
  ~ChildProcess();

  // True when a write to the input pipe would not block: it takes a byte, or reports Closed
  // because the child stopped reading. Waits up to `wait_seconds` for that. False without a
  // pipe or once it is closed.
  bool input_writable(double wait_seconds = 0) const;
  // Writes as much of `bytes` as the pipe takes without blocking; `written` gets the count.
  // A child that has stopped reading never kills the parent: the answer is then Closed.
  InputWrite write_input(std::span<const std::uint8_t> bytes, std::size_t& written);
  // Closes the input pipe: the child reads the end of its input.
  void close_input();

  // The exit code once the child has ended (0-255, or 128 + signal number when it was
  // killed); nullopt while it runs. Never blocks.
  std::optional<int> try_wait();
  // Blocks until the child has ended; its exit code as try_wait gives it. The input pipe is
  // left as it is: close it first when the child reads its input to the end.
  int wait();

 private:
  struct Handle;
  explicit ChildProcess(std::unique_ptr<Handle> handle);
  void release();

  std::unique_ptr<Handle> handle_;
};

// Starts the program and waits for it; its exit code, or an error when it could not start.
Result<int> run_child(const Invocation& invocation, const ChildOptions& options = {});

}  // namespace qvr::platform
