#include "platform/speaker.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testkit/temp_directory.h"

namespace qvr::platform {
namespace {

// The card check decides whether SDL may try its ALSA driver: a wrong "no card" would
// silence a machine that has one.
TEST(Speaker, SoundCardsAreTheCardDirectoriesOfTheSoundDirectory) {
  const testkit::TempDirectory none("asound");
  std::ofstream(none / "cards") << "--- no soundcards ---\n";
  std::filesystem::create_directories(none / "seq");
  EXPECT_FALSE(has_sound_card(none.path()));
  EXPECT_FALSE(has_sound_card(none / "missing"));  // no sound support at all

  const testkit::TempDirectory one("asound");
  std::filesystem::create_directories(one / "card0");
  std::filesystem::create_directories(one / "cardx");
  EXPECT_TRUE(has_sound_card(one.path()));

  const testkit::TempDirectory other("asound");
  std::filesystem::create_directories(other / "card12");
  EXPECT_TRUE(has_sound_card(other.path()));
}

}  // namespace
}  // namespace qvr::platform
