// SDL key presses as the program's key codes.
//
// Printable characters arrive through SDL's text input (so that the keyboard layout is
// respected) and are not translated here; this handles the keys that type no text: Enter,
// Esc, Tab, Backspace, the cursor block, F1-F10 (also with Shift, Ctrl and Alt), Ctrl +
// letter (1-26) and Alt + letter. The left Alt key makes Alt combinations; the right one is
// left alone, as many layouts use it (AltGr) to type characters. Keypad keys act as cursor
// keys while Num Lock is off.
#pragma once

#include <SDL2/SDL_keycode.h>

#include <cstdint>

namespace qvr::platform {

// The code for a key press, or 0 when the key types text or has no code.
int translate_sdl_key(SDL_Keycode key, std::uint16_t modifiers);

// Whether text input must be dropped because the modifiers make a command key of it
// (Ctrl or the left Alt held).
bool modifiers_suppress_text(std::uint16_t modifiers);

}  // namespace qvr::platform
