// The qvrsim command line: read a scenario, write a transfer file and/or a data-disk image.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qvr::qvrsim {

// Runs qvrsim with args (without the program name); messages go to out and err. Returns the
// exit code: 0 success, 1 a bad scenario or a failed write, 2 a bad command line.
int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qvr::qvrsim
