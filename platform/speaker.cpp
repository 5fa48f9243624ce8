#include "platform/speaker.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace qvr::platform {

namespace {
constexpr int kSampleRate = 22050;
constexpr int kToneHz = 800;
constexpr int kBeepSamples = kSampleRate / 10;
constexpr std::int16_t kAmplitude = 4000;
}  // namespace

bool has_sound_card(const std::filesystem::path& asound_directory) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(asound_directory, error), end;
       !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() > 4 && name.starts_with("card") &&
        name.find_first_not_of("0123456789", 4) == std::string::npos) {
      return true;
    }
  }
  return false;
}

Speaker::Speaker(bool with_audio) {
  if (!with_audio) return;
  // Without a sound card, SDL's last resort, the ALSA driver, makes alsa-lib print eight lines
  // of configuration errors on standard error at every start, and it would play nowhere
  // anyway. So SDL is then offered only the sound servers (which may still play elsewhere).
  // A driver the user names in SDL_AUDIODRIVER is left alone.
  if (std::getenv("SDL_AUDIODRIVER") == nullptr && !has_sound_card("/proc/asound")) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire,pulseaudio");
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
}

Speaker::~Speaker() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void Speaker::beep() {
  ++beep_count_;
  if (device_ == 0) return;
  static const std::vector<std::int16_t> tone = [] {
    std::vector<std::int16_t> samples(kBeepSamples);
    for (int i = 0; i < kBeepSamples; ++i) {
      // Half periods of the tone alternate between +A and -A.
      const bool high = (2L * i * kToneHz / kSampleRate) % 2 == 0;
      samples[static_cast<std::size_t>(i)] =
          high ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
    }
    return samples;
  }();
  // A beep replaces one still sounding, as the speaker would.
  SDL_ClearQueuedAudio(device_);
  SDL_QueueAudio(device_, tone.data(),
                 static_cast<std::uint32_t>(tone.size() * sizeof(std::int16_t)));
  SDL_PauseAudioDevice(device_, 0);
  playing_ = true;
}

void Speaker::settle() {
  if (playing_ && SDL_GetQueuedAudioSize(device_) == 0) {
    SDL_PauseAudioDevice(device_, 1);
    playing_ = false;
  }
}

}  // namespace qvr::platform
