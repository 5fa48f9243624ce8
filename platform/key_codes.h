// Key codes as the program reads them.
//
// Characters arrive by their code (Enter 13, Esc 27, Tab 9, Backspace 8, Ctrl-X 24).
// Extended keys (cursor, function and Alt keys) arrive as their PC scan code + 128, so that
// one byte-sized code covers both. 255 is a left mouse press merged into the key stream by
// the common key reader; 0 means "no key".
#pragma once

namespace qvr::platform::keys {

inline constexpr int kNone = 0;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kCtrlX = 24;
inline constexpr int kEsc = 27;
inline constexpr int kSpace = 32;
inline constexpr int kLeftClick = 255;

inline constexpr int kExtended = 128;
inline constexpr int kShiftTab = kExtended + 15;
inline constexpr int kF1 = kExtended + 59;
inline constexpr int kF2 = kExtended + 60;
inline constexpr int kF3 = kExtended + 61;
inline constexpr int kF4 = kExtended + 62;
inline constexpr int kF5 = kExtended + 63;
inline constexpr int kF6 = kExtended + 64;
inline constexpr int kF7 = kExtended + 65;
inline constexpr int kF8 = kExtended + 66;
inline constexpr int kF9 = kExtended + 67;
inline constexpr int kF10 = kExtended + 68;
inline constexpr int kHome = kExtended + 71;
inline constexpr int kUp = kExtended + 72;
inline constexpr int kPageUp = kExtended + 73;
inline constexpr int kLeft = kExtended + 75;
inline constexpr int kRight = kExtended + 77;
inline constexpr int kEnd = kExtended + 79;
inline constexpr int kDown = kExtended + 80;
inline constexpr int kPageDown = kExtended + 81;
inline constexpr int kInsert = kExtended + 82;
inline constexpr int kDelete = kExtended + 83;

// Alt + letter: the scan code of the letter's key + 128 (Alt-A = 158, Alt-Z = 172).
// Returns kNone for a character that is not a letter.
int alt_letter(char letter);
// The letter of an Alt code, or 0 when the code is no Alt + letter.
char letter_of_alt(int code);

}  // namespace qvr::platform::keys
