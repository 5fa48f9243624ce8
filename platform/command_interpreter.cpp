/*
 * Turns a command text into a program path with its arguments and runs it as a child process.
 * Planning does the parsing and the lookup; both ways of running go through it and differ in what
 * they do with the output and with errors. The same name search serves COMSPEC and the first word
 * of a command, so the two follow one search order.
 */
#include "platform/command_interpreter.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/native_file.h"
#include "platform/program_search.h"

namespace qvr::platform {
namespace {

namespace fs = std::filesystem;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

InterpreterSettings InterpreterSettings::from_environment() {
  InterpreterSettings settings;
  if (const char* comspec = std::getenv("COMSPEC")) settings.comspec = comspec;
  if (const char* path = std::getenv("PATH")) settings.search_path = path;
  const fs::path self = running_program();
  // Left empty when the running program is unknown; find_program then goes straight to the search
  // path.
  if (!self.empty()) settings.program_directory = self.parent_path();
  return settings;
}

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      // A quote starts a word by itself, so "" yields an empty word. Quotes may also sit inside a
      // word: a"b c"d becomes the single word ab cd.
      in_word = true;
    } else if (is_blank(c) && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  // The last word has no blank after it to push it. A quote that is never closed runs to the end
  // of the text and is kept here too.
  if (in_word) words.push_back(word);
  return words;
}

std::optional<fs::path> CommandInterpreter::find_program(std::string_view name) const {
  if (name.empty()) return std::nullopt;
  // Either kind of slash makes the name a path, which is looked up in that one directory and never
  // along PATH.
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    std::string unix_name(name);
    std::replace(unix_name.begin(), unix_name.end(), '\\', '/');
    fs::path path(unix_name);
    if (path.is_relative() && !settings_.working_directory.empty()) {
      path = settings_.working_directory / path;
    }
    // Drops "." and ".." parts by text alone, so .\433MAIN under /w becomes /w/433MAIN, to be
    // looked for in /w.
    path = path.lexically_normal();
    return find_in_directory(path.parent_path(), path.filename().string(),
                             ProgramExtension::MayBeLeftOff);
  }
  if (!settings_.program_directory.empty()) {
    if (auto found =
            find_in_directory(settings_.program_directory, name, ProgramExtension::MayBeLeftOff)) {
      return found;
    }
  }
  return find_along_path(settings_.search_path, name, ProgramExtension::MayBeLeftOff);
}

Result<Invocation> CommandInterpreter::plan(std::string_view command_text) const {
  std::size_t start = 0;
  while (start < command_text.size() && is_blank(command_text[start])) ++start;
  if (start == command_text.size()) return make_error("Empty command");

  if (!settings_.comspec.empty()) {
    std::optional<fs::path> comspec = find_program(settings_.comspec);
    // A COMSPEC that cannot be found is an error; there is no fallback to running the command
    // directly.
    if (!comspec) return make_error("Command interpreter not found: " + settings_.comspec);
    return Invocation{*comspec, {"/C", std::string(command_text)}};
  }

  std::size_t name_end = start;
  while (name_end < command_text.size() && !is_blank(command_text[name_end])) ++name_end;
  const std::string_view name = command_text.substr(start, name_end - start);
  // Blanks between name and tail are dropped, later ones are kept. In "  433MAIN   /PDLOAD" the
  // name covers positions 2 to 8 and the tail starts at 12.
  std::size_t tail = name_end;
  while (tail < command_text.size() && is_blank(command_text[tail])) ++tail;

  std::optional<fs::path> program = find_program(name);
  if (!program) return make_error("Bad command or file name: " + std::string(name));
  Invocation invocation{*program, {}};
  // Without a tail the program gets no argument at all, rather than an empty one.
  if (tail < command_text.size()) invocation.arguments.emplace_back(command_text.substr(tail));
  return invocation;
}

Result<int> CommandInterpreter::run(std::string_view command_text) const {
  Result<Invocation> invocation = plan(command_text);
  if (!invocation) return make_error(invocation.error());
  return run_child(*invocation);
}

bool CommandInterpreter::run_discarding_output(std::string_view command_text) const {
  Result<Invocation> invocation = plan(command_text);
  if (!invocation) return false;
  ChildOptions options;
  options.output = ChildOutput::Discard;
  // The exit code is ignored: a program that ran and failed still counts as started.
  return run_child(*invocation, options).ok();
}

}  // namespace qvr::platform
