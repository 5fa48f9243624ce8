// mkhelp: builds the help file 433QVR.HLP from its page sources, or checks a help file.
//
//   mkhelp SOURCE_DIRECTORY OUTPUT_FILE   every NN_name.txt of the directory is the page of
//                                         topic NN; the file is written whole or not at all
//   mkhelp --check HELP_FILE              reports the first rule the file breaks
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "main/shell/help_file.h"

namespace fs = std::filesystem;
using qvr::shell::HelpSourcePage;

namespace {

bool read_file(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The topic of a source named "NN_name.txt", or 0 when the name has no such form.
int topic_of(const fs::path& path) {
  if (path.extension() != ".txt") return 0;
  const std::string name = path.filename().string();
  std::size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits == 0 || digits > 2 || digits >= name.size() || name[digits] != '_') return 0;
  return std::stoi(name.substr(0, digits));
}

int check(const fs::path& path) {
  std::string text;
  if (!read_file(path, text)) {
    std::fprintf(stderr, "mkhelp: cannot read %s\n", path.string().c_str());
    return 1;
  }
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  const qvr::Status status = qvr::shell::check_help_image(qvr::ByteView(bytes));
  if (!status) {
    std::fprintf(stderr, "mkhelp: %s: %s\n", path.string().c_str(), status.error().c_str());
    return 1;
  }
  std::printf("%s: %zu bytes, layout correct\n", path.string().c_str(), bytes.size());
  return 0;
}

int build(const fs::path& source_directory, const fs::path& output) {
  std::error_code ec;
  std::vector<fs::path> sources;
  for (const fs::directory_entry& entry : fs::directory_iterator(source_directory, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".txt")
      sources.push_back(entry.path());
  }
  if (ec) {
    std::fprintf(stderr, "mkhelp: cannot list %s: %s\n", source_directory.string().c_str(),
                 ec.message().c_str());
    return 1;
  }
  std::vector<HelpSourcePage> pages;
  for (const fs::path& source : sources) {
    const int topic = topic_of(source);
    if (topic == 0) {
      std::fprintf(stderr, "mkhelp: %s: page sources are named NN_name.txt\n",
                   source.string().c_str());
      return 1;
    }
    std::string text;
    if (!read_file(source, text)) {
      std::fprintf(stderr, "mkhelp: cannot read %s\n", source.string().c_str());
      return 1;
    }
    auto page = qvr::shell::parse_help_source(topic, text);
    if (!page) {
      std::fprintf(stderr, "mkhelp: %s: %s\n", source.string().c_str(), page.error().c_str());
      return 1;
    }
    pages.push_back(std::move(page).value());
  }
  auto image = qvr::shell::build_help_image(pages);
  if (!image) {
    std::fprintf(stderr, "mkhelp: %s\n", image.error().c_str());
    return 1;
  }
  // Written beside the output and renamed over it, so that a failed run leaves the old file.
  const fs::path temporary = output.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image->data()),
              static_cast<std::streamsize>(image->size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "mkhelp: cannot write %s\n", temporary.string().c_str());
      fs::remove(temporary, ec);
      return 1;
    }
  }
  fs::rename(temporary, output, ec);
  if (ec) {
    std::fprintf(stderr, "mkhelp: cannot write %s: %s\n", output.string().c_str(),
                 ec.message().c_str());
    fs::remove(temporary, ec);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--check") return check(args[1]);
  if (args.size() == 2 && args[0].rfind("--", 0) != 0) return build(args[0], args[1]);
  std::fprintf(stderr,
               "usage: mkhelp SOURCE_DIRECTORY OUTPUT_FILE\n"
               "       mkhelp --check HELP_FILE\n");
  return 2;
}
