/*
 * Checks the key translation against a table of literal codes and the text suppression against
 * several modifier masks. Both functions depend only on their arguments, so the tests need no
 * window and no SDL start-up.
 */
#include "platform/sdl_key_translation.h"

#include <gtest/gtest.h>

#include "platform/key_codes.h"

namespace qvr::platform {
namespace {

TEST(SdlKeyTranslation, KeysGiveThePcCodes) {
  struct Case {
    SDL_Keycode key;
    std::uint16_t mod;
    int code;
  };
  // The literal numbers also pin the value of keys::kExtended: Up has scan code 72 and must give
  // 200, so the offset has to be 128. The Alt rows pass capitals to alt_letter while the
  // translation passes small letters, so they hold only if both cases give the same code.
  const Case cases[] = {
      {SDLK_RETURN, KMOD_NONE, 13},
      {SDLK_KP_ENTER, KMOD_NONE, 13},
      {SDLK_ESCAPE, KMOD_NONE, 27},
      {SDLK_BACKSPACE, KMOD_NONE, 8},
      {SDLK_TAB, KMOD_NONE, 9},
      {SDLK_TAB, KMOD_LSHIFT, 143},
      {SDLK_UP, KMOD_NONE, 200},
      {SDLK_DOWN, KMOD_NONE, 208},
      {SDLK_LEFT, KMOD_NONE, 203},
      {SDLK_RIGHT, KMOD_NUM, 205},
      {SDLK_HOME, KMOD_NONE, 199},
      {SDLK_END, KMOD_NONE, 207},
      {SDLK_PAGEUP, KMOD_NONE, 201},
      {SDLK_PAGEDOWN, KMOD_NONE, 209},
      {SDLK_INSERT, KMOD_NONE, 210},
      {SDLK_DELETE, KMOD_NONE, 211},
      {SDLK_F1, KMOD_NONE, 187},
      {SDLK_F10, KMOD_NONE, 196},
      {SDLK_F1, KMOD_LSHIFT, 212},
      {SDLK_F1, KMOD_RCTRL, 222},
      {SDLK_F10, KMOD_LALT, 241},
      {SDLK_F11, KMOD_NONE, 0},
      {SDLK_LEFT, KMOD_LCTRL, 243},
      {SDLK_RIGHT, KMOD_LCTRL, 244},
      {SDLK_HOME, KMOD_LCTRL, 247},
      {SDLK_PAGEUP, KMOD_LCTRL, 0},
      {SDLK_a, KMOD_LCTRL, 1},
      {SDLK_x, KMOD_RCTRL, 24},
      {SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, 26},
      {SDLK_l, KMOD_LALT, keys::alt_letter('L')},
      {SDLK_e, KMOD_LALT | KMOD_LSHIFT, keys::alt_letter('E')},
      // Plain and shifted letters, digits and AltGr combinations arrive as text.
      {SDLK_a, KMOD_NONE, 0},
      {SDLK_a, KMOD_LSHIFT, 0},
      {SDLK_q, KMOD_RALT, 0},
      {SDLK_5, KMOD_NONE, 0},
      {SDLK_SPACE, KMOD_NONE, 0},
      // Keypad: cursor keys without Num Lock, digits (text) with it.
      {SDLK_KP_8, KMOD_NONE, 200},
      {SDLK_KP_3, KMOD_NONE, 209},
      {SDLK_KP_PERIOD, KMOD_NONE, 211},
      {SDLK_KP_8, KMOD_NUM, 0},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and the message names the row by its key and
  // modifiers.
  for (const Case& c : cases) {
    EXPECT_EQ(translate_sdl_key(c.key, c.mod), c.code) << "key " << c.key << " mod " << c.mod;
  }
}

TEST(SdlKeyTranslation, TextIsDroppedOnlyForCommandModifiers) {
  EXPECT_TRUE(modifiers_suppress_text(KMOD_LCTRL));
  EXPECT_TRUE(modifiers_suppress_text(KMOD_LALT));
  EXPECT_FALSE(modifiers_suppress_text(KMOD_RALT));  // AltGr types characters
  // Caps Lock and Num Lock can stay on during ordinary typing, so their bits must not stop text.
  EXPECT_FALSE(modifiers_suppress_text(KMOD_LSHIFT | KMOD_CAPS | KMOD_NUM));
}

}  // namespace
}  // namespace qvr::platform
