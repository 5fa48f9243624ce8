// The PC speaker: a short beep. With an audio device it sounds (an 800 Hz square wave for
// 0.1 s); without one it is only counted. Tests read the count.
#pragma once

#include <cstdint>
#include <filesystem>

namespace qvr::platform {

// Whether the kernel's sound directory (/proc/asound) lists a card ("card0", "card1" ...).
bool has_sound_card(const std::filesystem::path& asound_directory);

class Speaker {
 public:
  // with_audio: try to open the default audio device; failing that the beeps are counted.
  explicit Speaker(bool with_audio = false);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  void beep();
  // Pauses the audio device once a beep has played out, so that an idle program keeps no
  // audio thread busy. Called before the program blocks.
  void settle();
  int beep_count() const { return beep_count_; }
  bool has_audio() const { return device_ != 0; }

 private:
  std::uint32_t device_ = 0;
  bool playing_ = false;
  int beep_count_ = 0;
};

}  // namespace qvr::platform
