/*
 * Asks for a new site identification in a small window and sends it to the remote in a fixed
 * width. The typed text passes through site_id_from_text, and the status is refreshed only after
 * the send, so that it can show the new value.
 */
#include "main/comms/remote_site_id.h"

#include "main/comms/remote_protocol.h"
#include "main/comms/remote_session.h"
#include "main/ui/edit_field.h"
#include "main/ui/push_button.h"
#include "main/ui/window.h"

namespace qvr::comms {

namespace {

constexpr ui::Rect kSiteIdWindow{10, 16, 14, 63};
constexpr int kFieldVisible = 25;

}  // namespace

std::optional<std::string> site_id_from_text(std::string_view text) {
  // Only the space character counts as blank. The width is counted from the first other character,
  // so "  AB" becomes "AB" and 40 blanks.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  std::string site(text.substr(first, kSiteIdWidth));
  site.resize(kSiteIdWidth, ' ');
  return site;
}

void run_change_site_id(RemoteSession& session) {
  ui::Context& ui = session.ui();
  ui::Window window(ui, kSiteIdWindow);
  window.text(2, 2, kSiteIdLabel);
  window.frame(1, 20, 3, 47);
  ui::EditField& field = window.edit_field(2, 21, kFieldVisible, static_cast<int>(kSiteIdWidth));
  ui::PushButton& set = window.button(5, 3, "Set");
  window.button(5, 37, "Cancel");
  window.set_default(set);
  window.set_escape_cancels(false);
  window.set_focus(field);
  window.set_cursor_always_shown(true);

  // Esc does not close this window: only "Set" or "Cancel" do (and the end of the program).
  const ui::RunResult result = window.run();
  if (!result.is(set)) return;
  const std::optional<std::string> site = site_id_from_text(field.text());
  if (!site) {
    // A blank text closes the window too, but nothing is sent.
    ui.beep();
    return;
  }
  set_site_id(session.line(), *site);
  session.refresh_status();
}

}  // namespace qvr::comms
