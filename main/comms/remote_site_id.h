// "Change 432 Site I.D." of the remote session: a window with one edit field for the new
// site identification, sent to the remote as 42 characters (leading blanks dropped,
// blank-padded on the right); the status window then shows what the remote reports.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qvr::comms {

class RemoteSession;

// The 42-character site I.D. of a typed text; nothing when it is blank.
std::optional<std::string> site_id_from_text(std::string_view text);

// Runs the Change 432 Site I.D. item over the session's link.
void run_change_site_id(RemoteSession& session);

inline constexpr std::string_view kSiteIdLabel = "Remote Site I.D.";

}  // namespace qvr::comms
