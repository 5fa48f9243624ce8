// The report directory is built beside its target under a hidden name and put in place in one
// step once complete, so that the target always holds either the previous report or the new
// one, never part of one.
#pragma once

#include <filesystem>

#include "common/result.h"

namespace qvr::exports {

// A directory is taken for a report this program wrote, and may be replaced, only when its
// index.html carries the mark below and it holds nothing else than what a report writes:
// index.html, disturbances.csv, events.csv and, in pictures/, the PNG files of the report
// (event-NNNNN.png, trend-*.png).
inline constexpr const char* kReportMarkFile = "index.html";
inline constexpr const char* kReportMarkText =
    "<meta name=\"generator\" content=\"qvrtool report\">";
inline constexpr const char* kPictureDirectory = "pictures";

// A new empty directory beside target for the report to be built in. Fails, with a message
// naming the first entry a report does not write, when target exists and is neither an empty
// directory nor a report written before.
Result<std::filesystem::path> begin_report_directory(const std::filesystem::path& target);

// Flushes the built directory to the disk and puts it in target's place (exchanging it with a
// previous report, which is then removed). On failure the built directory is removed and
// target is as it was.
Status finish_report_directory(const std::filesystem::path& built,
                               const std::filesystem::path& target);

// Removes a directory begin_report_directory made, after a failure.
void abandon_report_directory(const std::filesystem::path& built);

}  // namespace qvr::exports
