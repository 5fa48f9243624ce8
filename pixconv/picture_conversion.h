// Converting PCX pictures one by one with the outside converter, and deleting each one that
// was converted.
#pragma once

#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "pixconv/picture_files.h"

namespace qvr::pixconv {

// The converter's arguments for one picture: the PCX name, the PIX name and "-i"; every
// picture after the first also gets "-#TEIUQ". A name starting with '-' is given as "./name"
// so that the converter cannot take a file name for an option.
std::vector<std::string> converter_arguments(const Picture& picture, bool first);

struct ConversionOutcome {
  int kept = 0;         // pictures the converter left without a new PIX file; not deleted
  int not_deleted = 0;  // converted pictures whose PCX file could not be deleted
};

// Runs `converter` (started directly with the arguments above, never through a shell) for
// each picture in order, in the current directory, and waits for it. Every picture after the
// first is announced by a "Hijaaking" line before its conversion. The converter's exit status
// says nothing reliable, so a picture counts as converted when its PIX file is there
// afterwards, not empty, and new or changed by this run; only then is the PCX file deleted.
// A picture that was not converted is named on `out` and kept. Ends with the closing lines.
ConversionOutcome convert_pictures(const std::filesystem::path& converter,
                                   std::span<const Picture> pictures, std::ostream& out,
                                   std::ostream& err);

}  // namespace qvr::pixconv
