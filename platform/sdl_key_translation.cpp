/*
 * Turns an SDL key and its modifier mask into one integer key code. The key is tried against the
 * function keys, the cursor block, the fixed control keys and the letters in that order, and the
 * first match decides. Scan codes are moved up by keys::kExtended, so Up gives kExtended + 72. A
 * key that matches nothing gives keys::kNone.
 */
#include "platform/sdl_key_translation.h"

#include "platform/key_codes.h"

namespace qvr::platform {

namespace {

// PC scan codes of the keys that type no text.
int navigation_scan_code(SDL_Keycode key, bool num_lock) {
  switch (key) {
    case SDLK_UP:
      return 72;
    case SDLK_DOWN:
      return 80;
    case SDLK_LEFT:
      return 75;
    case SDLK_RIGHT:
      return 77;
    case SDLK_HOME:
      return 71;
    case SDLK_END:
      return 79;
    case SDLK_PAGEUP:
      return 73;
    case SDLK_PAGEDOWN:
      return 81;
    case SDLK_INSERT:
      return 82;
    case SDLK_DELETE:
      return 83;
    default:
      break;
  }
  // The cursor block is matched above whatever Num Lock says; only the keypad keys depend on it.
  // Returning 0 lets a keypad digit fall through to keys::kNone.
  if (num_lock) return 0;
  switch (key) {
    case SDLK_KP_8:
      return 72;
    case SDLK_KP_2:
      return 80;
    case SDLK_KP_4:
      return 75;
    case SDLK_KP_6:
      return 77;
    case SDLK_KP_7:
      return 71;
    case SDLK_KP_1:
      return 79;
    case SDLK_KP_9:
      return 73;
    case SDLK_KP_3:
      return 81;
    case SDLK_KP_0:
      return 82;
    case SDLK_KP_PERIOD:
      return 83;
    default:
      return 0;
  }
}

// With Ctrl held the PC gives other scan codes for some cursor keys.
int ctrl_navigation_scan_code(int scan) {
  switch (scan) {
    case 75:
      return 115;  // Ctrl-Left
    case 77:
      return 116;  // Ctrl-Right
    case 79:
      return 117;  // Ctrl-End
    case 81:
      return 118;  // Ctrl-PgDn
    case 71:
      return 119;  // Ctrl-Home
    default:
      return 0;  // no code within a byte
  }
}

}  // namespace

bool modifiers_suppress_text(std::uint16_t modifiers) {
  return (modifiers & (KMOD_CTRL | KMOD_LALT)) != 0;
}

int translate_sdl_key(SDL_Keycode key, std::uint16_t modifiers) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_LALT) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool num_lock = (modifiers & KMOD_NUM) != 0;

  // SDL numbers F1 to F10 consecutively, so the difference is an index from 0 to 9.
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    const int index = static_cast<int>(key - SDLK_F1);
    // With several modifiers held, Alt wins over Ctrl and Ctrl over Shift. Alt-F10 gives kExtended
    // + 104 + 9.
    if (alt) return keys::kExtended + 104 + index;
    if (ctrl) return keys::kExtended + 94 + index;
    if (shift) return keys::kExtended + 84 + index;
    return keys::kF1 + index;
  }
  if (const int scan = navigation_scan_code(key, num_lock)) {
    if (ctrl) {
      const int ctrl_scan = ctrl_navigation_scan_code(scan);
      // A cursor key without a Ctrl code, such as Ctrl-Up, gives kNone rather than its plain code.
      return ctrl_scan != 0 ? keys::kExtended + ctrl_scan : keys::kNone;
    }
    return keys::kExtended + scan;
  }
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return keys::kEnter;
    case SDLK_ESCAPE:
      return keys::kEsc;
    case SDLK_BACKSPACE:
      return keys::kBackspace;
    case SDLK_TAB:
      return shift ? keys::kShiftTab : keys::kTab;
    default:
      break;
  }
  if (key >= SDLK_a && key <= SDLK_z) {
    // SDL reports the unshifted letter even with Shift held, so Ctrl-Shift-Z still gives 26. Alt
    // is tested before Ctrl.
    const char letter = static_cast<char>('a' + (key - SDLK_a));
    if (alt) return keys::alt_letter(letter);
    if (ctrl) return letter - 'a' + 1;
  }
  return keys::kNone;
}

}  // namespace qvr::platform
