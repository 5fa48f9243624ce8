/*
 * Walks the words once, carrying the tick, the last fast value and whether a run is open, and
 * gives one value and one tick for each word.
 */
#include "main/display/sample_decoder.h"

#include <cstdlib>

namespace qvr::display {

bool is_current_units(std::string_view channel_units) {
  return !channel_units.empty() && channel_units.front() == 'A';
}

int fast_multiplier(std::string_view channel_units) {
  return is_current_units(channel_units) ? kCurrentFastMultiplier : kVoltageFastMultiplier;
}

int sample_value(std::uint16_t word) {
  int value = word & 0x07FF;
  if ((word & 0x0800) != 0) value -= 2048;
  return value;
}

DecodedSamples decode_samples(std::span<const std::uint16_t> words, int multiplier) {
  DecodedSamples out;
  out.values.reserve(words.size());
  out.ticks.reserve(words.size());
  // Starting at -1 puts the first word at tick 0 either way: a fast one adds 1, an ordinary one
  // masks to -256 and adds 256.
  std::int32_t tick = -1;
  bool previous_fast = false;
  int previous_fast_value = 0;
  std::int32_t stored = 0;
  for (std::uint16_t word : words) {
    int value = sample_value(word);
    if (is_fast_sample(word)) {
      ++tick;
      // The comparison is with the held value: after 100, a 101 is held but a following 102 is
      // taken.
      if (previous_fast && std::abs(value - previous_fast_value) <= 1) value = previous_fast_value;
      previous_fast_value = value;
      previous_fast = true;
      stored = value * multiplier;
    } else if (previous_fast) {
      // The word closing a run: the last fast value again, one tick later.
      previous_fast = false;
      ++tick;
    } else {
      // After a run closed at tick 260 the mask gives 256, so the next point lies at 512.
      tick = (tick & ~std::int32_t{0xFF}) + kTicksPerPoint;
      stored = value;
    }
    out.values.push_back(stored);
    out.ticks.push_back(tick);
  }
  return out;
}

}  // namespace qvr::display
