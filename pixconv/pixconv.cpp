#include "pixconv/pixconv.h"

#include <optional>

#include "pixconv/converter_search.h"
#include "pixconv/picture_conversion.h"
#include "pixconv/picture_files.h"

namespace qvr::pixconv {

std::string package_command(std::span<const std::string> arguments) {
  std::string command = ".\\433qvr";
  for (const std::string& argument : arguments) command += " " + argument;
  return command;
}

int run_pixconv(std::span<const std::string> arguments,
                const platform::CommandInterpreter& interpreter, std::ostream& out,
                std::ostream& err) {
  out.flush();
  std::string command = package_command(arguments);
  // The programs usually lie in another directory than the pictures and the package's files
  // (the current directory). Without a launcher there, the built-in interpreter is given the
  // bare name, which it looks for beside this program and then along PATH.
  if (interpreter.settings().comspec.empty() && !interpreter.find_program(".\\433qvr")) {
    command.erase(0, 2);
  }
  const Result<int> ran = interpreter.run(command);
  if (!ran) err << "PIXCONV: " << ran.error() << '\n';

  const std::optional<std::filesystem::path> converter =
      find_converter(interpreter.settings().search_path);
  if (!converter) {
    out << kConverterNotFound << std::flush;
    return kExitNoConverter;
  }
  const std::vector<Picture> pictures = list_pictures(".");
  if (pictures.empty()) {
    out << kNoFiles << std::flush;
    return kExitNoPictures;
  }
  const ConversionOutcome outcome = convert_pictures(*converter, pictures, out, err);
  return outcome.kept > 0 || outcome.not_deleted > 0 ? kExitPicturesKept : kExitConverted;
}

}  // namespace qvr::pixconv
