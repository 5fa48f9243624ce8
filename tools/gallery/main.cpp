// qvrgallery: shows every control of the text-mode toolkit. The platform's environment
// settings choose the window or a headless run with a script (which can take screenshots).
#include <cstdio>

#include "main/ui/console_input.h"
#include "main/ui/context.h"
#include "platform/console.h"
#include "tools/gallery/gallery.h"

int main() {
  auto console = qvr::platform::Console::create_from_environment();
  if (!console) {
    std::fprintf(stderr, "qvrgallery: %s\n", console.error().c_str());
    return 1;
  }
  qvr::platform::Console& c = **console;
  qvr::ui::ConsoleInput input(c);
  qvr::ui::Context ui(c.display().text(), input, &c.clock());
  ui.on_beep = [&c] { c.speaker().beep(); };
  c.mouse().initialise();
  qvr::gallery::run_gallery(ui, c.display());
  c.mouse().shut_down();
  return 0;
}
