#include "platform/key_codes.h"

#include <cctype>

namespace qvr::platform::keys {
namespace {
// PC scan codes of the letter keys A to Z.
constexpr int kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
}  // namespace

int alt_letter(char letter) {
  int upper = std::toupper(static_cast<unsigned char>(letter));
  if (upper < 'A' || upper > 'Z') return kNone;
  return kExtended + kLetterScan[upper - 'A'];
}

char letter_of_alt(int code) {
  for (int i = 0; i < 26; ++i) {
    if (kExtended + kLetterScan[i] == code) return static_cast<char>('A' + i);
  }
  return 0;
}

}  // namespace qvr::platform::keys
