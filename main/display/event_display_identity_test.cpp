// The event display draws the same pixels as before its drawing and loading were made faster:
// every event of every shipped scenario and of locations of random samples, single and
// overlaid, stepped through with Forward, held against the digests of the pictures it drew.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "main/display/event_display.h"
#include "main/display/event_display_test_support.h"
#include "testkit/scenarios/scenario_locations.h"

namespace qvr::display {
namespace {

namespace fs = std::filesystem;
using output::testing::digest_list;
using output::testing::planes_digest;

// The picture of every event from the first on, as Forward steps to it, then of the last
// event asked for by number.
std::vector<std::uint64_t> event_pictures(const std::string& scenario, bool overlaid) {
  // Both displays below draw on this bed's one screen, and a digest is taken straight after each
  // draw, before the next key replaces the picture.
  testing::DisplayTestBed bed(scenario);
  // Set before any display starts, because start already draws a picture in the chosen mode.
  bed.settings().overlaid_curves = overlaid;
  std::vector<std::uint64_t> out;
  {
    // The inner block ends this display's life before the second one is made over the same context
    // and screen.
    EventDisplay display(bed.context());
    // A failed start gives an empty list. Every expected list has entries, so the comparison then
    // fails instead of passing with nothing checked.
    if (!display.start(EventRequest::by_number(1))) return out;
    out.push_back(planes_digest(bed.screen()));
    // The bound ends the walk even if Forward keeps moving. One picture from start, up to 40 from
    // steps and one from the last event make at most 42 digests, which is the length of both
    // demo.json lists.
    for (int step = 0; step < 40; ++step) {
      // Progress is judged by record, not by event number: with single curves an event can take
      // several steps, one for each channel record shown, while its number stays the same.
      const int record = display.status().current_record;
      display.handle_key('F');
      // On the last record Forward changes nothing. Leaving before the push keeps that picture
      // from being added a second time by the loop.
      if (display.status().current_record == record) break;
      out.push_back(planes_digest(bed.screen()));
    }
  }
  // A fresh display reaches the last event by lookup instead of stepping, with 0 standing for the
  // last event. Its digest often repeats the one before it, but need not: in the single list of
  // waveform_ac.json it equals the first digest instead.
  EventDisplay last(bed.context());
  if (last.start(EventRequest::by_number(0))) out.push_back(planes_digest(bed.screen()));
  return out;
}

// Digests are compared in order and by count, so an extra, lost or reordered step fails just as a
// changed pixel does. The table is keyed by file name because the files are found by walking the
// directory.
TEST(EventDisplayIdentity, EveryEventOfEveryShippedScenario) {
  // Scenario, then the single and the overlaid pictures.
  const std::map<std::string, std::vector<std::vector<std::uint64_t>>> expected = {
      // Recorded when the scenario was added (after the faster drawing landed).
      {"sags.json",
       {{0xc07cb2f4175620dbull, 0x1f9d8f6a93c9cf7full, 0x585694ff1bba0bull,   0x6b20ff6cc3ff23a3ull,
         0xf0b68382e359cf57ull, 0xb50fdad3ff8f9b43ull, 0x5940a91158d239bfull, 0x2e5db369c030071bull,
         0x42afd49809cc9a51ull, 0x57e0414e0243ed88ull, 0xe011b31b4126158aull, 0xd3ccb582604a825bull,
         0x6331ca9afc46aba5ull, 0xbc8f9d2dbd6843c9ull, 0xc27790b8b9ecd959ull, 0x3e089a40ee58ddd7ull,
         0x5e4a847f0d211d4dull, 0xfbdb3e9b808340ddull, 0xcdbad9a911324a3full, 0x9f614ecb18774e01ull,
         0x3314c8192b6f4177ull, 0xc65e680cc4b4bd6full, 0x7e4e8f57eda6dd8bull, 0x4a8353153bf1d0c7ull,
         0xcacdf8bf2d424a1ull,  0x44c8434765d377c1ull, 0x33f8a29b3cd61d51ull, 0x51b75ee8d00c8full,
         0xb31972643dbf1053ull, 0xb31972643dbf1053ull},
        {0x5d4005165cdd70f3ull, 0xc59ba85c28295a57ull, 0x7a6a0a71363913abull, 0x7d3f0380e63592f3ull,
         0x836316989419ee57ull, 0xb79f56a69f3dd9bull,  0xc843f17f04f5dab7ull, 0x39211ac16375f317ull,
         0x40423dfd3ecd5e49ull, 0x177529f84b77dc75ull, 0xd0f0d3b022c60e2dull, 0xe27303d77f991c69ull,
         0x7c08d6fc03003db1ull, 0x7d6ce919193b4b5ull,  0x2db8ecfb4268b455ull, 0x50adb682a59f37c7ull,
         0xb576bc66f4e6e1d9ull, 0xc792cb0b64af4a5dull, 0x88fe3f33045463e7ull, 0xd341087d6a2500c3ull,
         0x22ebbaa024cd1443ull, 0x609c29e72ee77d87ull, 0xfb34408a1f9321c7ull, 0xb57e163ac599ac57ull,
         0xb208f1a3cb13aeedull, 0x7dc6d6ad8a9820ebull, 0x7dc6d6ad8a9820ebull}}},
      {"sensor.json",
       {{0x2994843679519de5ull, 0x872af0ed392f2c55ull, 0x53d316d84cb3793ull, 0x53d316d84cb3793ull},
        {0xbe1552de756b256full, 0x512d6b680b9bf02full, 0xa58b6587056c514bull,
         0xa58b6587056c514bull}}},
      {"frequency.json",
       {{0x2aa0128bc1648be3ull, 0x91f1bacea688cf97ull, 0xef369d4cef0a4e3full, 0x79c3acbd3dcfb3bull,
         0x79c3acbd3dcfb3bull},
        {0xf75ca545bfb216fbull, 0x8959fac19cf488afull, 0xefb4a0c26c949197ull, 0x4c90406544136c53ull,
         0x4c90406544136c53ull}}},
      {"initial_rms.json",
       {{0xbc9aa31afb8217d3ull, 0x2d8fbb68bd5d9f5full, 0x1f5c07c4d7ad9483ull, 0x2e61e2da55052f7full,
         0xef4d4f14fdc45c5bull, 0xef4d4f14fdc45c5bull},
        {0x98cb53bd144fddabull, 0x5db739d86617baefull, 0x61e426ae193721bbull, 0xa42c95a32abcf1afull,
         0xa9f67c2b4271eef3ull, 0xa9f67c2b4271eef3ull}}},
      {"waveform_raw.json",
       {{0x4f0bb4d6956b1264ull, 0x4f0bb4d6956b1264ull},
        {0xe873e3c5be9dbdb8ull, 0xe873e3c5be9dbdb8ull}}},
      {"rms.json",
       {{0x88c12f884016d94dull, 0xd94c3ad761bdb451ull, 0xc3ff5eaf7749406full,
         0x4a3d74b5c7faeaddull},
        {0x418161611442a195ull, 0x5ad44ee3e6304e41ull, 0xdbfcb73bfe9e1b27ull,
         0x604aa2180f0b0015ull}}},
      {"demo.json",
       {{0x3bbda8e1f6c2522bull, 0xf30b8a2e5d6ab84full, 0x742175edd12973fbull, 0x65ca10a08c2066cfull,
         0x8f3267007ea8e833ull, 0xe4cc95375c0263a3ull, 0x85e59edbed4e8003ull, 0x335c197a49e1a3c3ull,
         0xe746713003e84cbbull, 0x58faa743b2e45627ull, 0xf20118f3d281359ull,  0xdcc6fc4c2162a114ull,
         0x2e574d9fdb8a3b0dull, 0x2b8095459e38769full, 0x417d0ae8e936a755ull, 0x6cb5b31a8fcb06e7ull,
         0xca44205a33667537ull, 0x36eda76f15895fefull, 0xec1ed39b4d05025ull,  0x7dc59394759e6afdull,
         0xb51ef19efc71b3f7ull, 0xffb2b74b0cd94ab2ull, 0xb17647a201350276ull, 0xc700962adb3ad555ull,
         0xd78758d098d92b2bull, 0xd2d01efb72bd64bull,  0x295d4c202834a8a5ull, 0xc5d63ca73d0f894bull,
         0x45960ea42e3bd51bull, 0xcd960432f512c8e3ull, 0xb9bf2fd88cef9bc7ull, 0x9c0dc977cc59e327ull,
         0xa2bf3d33d74a00c3ull, 0x22f835a6bc34f917ull, 0xd518274495d211bbull, 0x5271ec70fbebc7cbull,
         0x4b01a3aedd938203ull, 0x600e1d87be764b9full, 0xcd9333b6b8ce637full, 0xaa7830d926ac019bull,
         0xb19769a16bf52035ull, 0x258d31abdb6043full},
        {0xc00ae8056ab5bb23ull, 0x7d1c0f462762307ull,  0x23eb65e950e331c3ull, 0xc7f4cebef098b7ffull,
         0x968a957e750eb9bbull, 0xf01b9368da5fd48bull, 0xc332c5dcf28ca4dbull, 0x21fed532834cecbbull,
         0x545cacb1b77b4893ull, 0xfad727c18e5d98acull, 0xe036d0243e218691ull, 0xb2e8ffb96fb9ae25ull,
         0x79cae40e0559a2c9ull, 0x2b919fb5d6b67a29ull, 0x8df33e6c30be93c1ull, 0x15e11d3641e50f0dull,
         0xfac12619954bdacdull, 0x9db48b94a6930625ull, 0xca3c9b0bf75e1e2eull, 0x9a1c4b1ff578b391ull,
         0xd9c7f34e5a0758f9ull, 0x4528c74eabda0001ull, 0x7b97e45180e7bb9dull, 0x6c89f8ee735a3625ull,
         0xd0a7bd42dc66cf7full, 0x9e0f148cdadc3b7full, 0x99d2bc017950945bull, 0x8f9731637a6d0de1ull,
         0x9513a1147241f135ull, 0xa75350fdc77b864dull, 0x607005c29fe62d5bull, 0xfe8d0f5e67fd01f7ull,
         0xf2512297a837cd37ull, 0x4406fb03fdb7c073ull, 0x5e08152107fc8f17ull, 0x42a929947913c75bull,
         0x3a846826e087556full, 0x4d1e2c34c8f98a87ull, 0x1282f88f371ef363ull, 0x2d793fb8e1468aafull,
         0xf89ad9e36a45c77ull,  0xf89ad9e36a45c77ull}}},
      {"big_numbers.json",
       {{0xfab3ca747401ef2full, 0x4cbbaac2707afbfbull, 0x4cbbaac2707afbfbull},
        {0x6768cb2edbae0367ull, 0xa9c7ff30a422d173ull, 0xa9c7ff30a422d173ull}}},
      {"waveform_ac.json",
       {{0xb0327afa949dbedbull, 0x5237e07005e4b46dull, 0xb0327afa949dbedbull},
        {0xf8020ddd8b00b5full, 0xf8020ddd8b00b5full}}},
      {"power_monitor.json",
       {{0x33a791cbc6bfae9bull, 0x5b62617ec478183full, 0x7cc690add4a0ec33ull, 0x56347f42e2b45fbfull,
         0x56347f42e2b45fbfull},
        {0x17f07d275f28d8b3ull, 0xd555e830c6984537ull, 0x8cdee4e01efda32bull, 0x510c4180cfb09137ull,
         0x510c4180cfb09137ull}}},
  };
  // Built from the source root, so the working directory of the test run does not matter. If the
  // directory is absent, the iterator below throws and the test fails.
  const fs::path dir = fs::path(QVR_SOURCE_DIR) / "tools/qvrsim/scenarios";
  std::string actual;
  bool differ = false;
  // The order of a directory walk is unspecified. It affects only the order of the rows in the
  // failure text, since the expected digests are looked up by name.
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // rfind with start position 0 can match only at the beginning, so this is a test for the
    // prefix.
    if (name.rfind("disk_", 0) == 0) continue;  // damaged data disks: not converted
    const std::string json = testkit::shipped_scenario(name);
    // Single first, then overlaid, as in the table. Each call makes its own bed, so neither
    // settings nor position carry over from one mode to the other.
    const std::vector<std::vector<std::uint64_t>> got = {event_pictures(json, false),
                                                         event_pictures(json, true)};
    // Collected for matching scenarios too, in the layout of a table row, so that a failure prints
    // the complete set of current digests.
    actual += "{\"" + name + "\", {" + digest_list(got[0]) + ", " + digest_list(got[1]) + "}},\n";
    const auto want = expected.find(name);
    // A scenario without a table entry counts as a difference: adding a file to the directory
    // fails this test until its digests are recorded.
    if (want == expected.end() || want->second != got) differ = true;
  }
  // Checked once after the loop, so a mismatch in one scenario does not hide the results of the
  // others.
  EXPECT_FALSE(differ) << actual;
}

// Waveform events of random sample words on four channels (fast runs included), with RMS
// events between them.
std::string random_scenario(std::uint32_t seed) {
  // The standard fixes the number sequence of mt19937 for a given seed, so the same scenario text
  // comes out with every library. The digests depend on it: adding, dropping or reordering a draw
  // changes all the samples after it.
  std::mt19937 engine(seed);
  // Gives 0 to n - 1, and n must not be 0. Plain modulo is reproducible, whereas the results of
  // the standard distributions may differ between libraries.
  auto random = [&](unsigned n) { return static_cast<unsigned>(engine() % n); };
  std::string json = R"({"setups": [{"setup": 1, "ranges": {"A": 4, "B": 4, "C": 5, "D": 2}}],
    "events": [)";
  // Events 3 and 6 are RMS, and 1, 2, 4 and 5 are waveforms. The number is also the last digit of
  // the time, 09:00:01 to 09:00:06, so the two-digit seconds hold only up to event 9.
  for (int e = 1; e <= 6; ++e) {
    if (e > 1) json += ",";
    if (e % 3 == 0) {
      // The value lies between 100 and 149. The three closing braces end channel A, the channels
      // and the event, so this branch can continue without reaching the code that closes a
      // waveform.
      json += R"({"number": )" + std::to_string(e) + R"(, "date": "06/14/94", "time": "09:00:0)" +
              std::to_string(e) +
              R"(", "kind": "rms", "setup": 1, "channels": {"A": {"transition": "NORMAL_TO_HI",)" +
              R"( "rms": )" + std::to_string(100 + random(50)) + "}}}";
      continue;
    }
    json +=
        R"({"number": )" + std::to_string(e) + R"(, "date": "06/14/94", "time": "09:00:0)" +
        std::to_string(e) +
        R"(", "kind": "waveform", "setup": 1, "channels": {"A": {}, "B": {}, "C": {}, "D": {}},)" +
        R"( "raw_samples": [)";
    // Between 200 and 3199 words, so waveforms differ widely in length.
    const unsigned words = 200 + random(3000);
    bool fast = false;
    for (unsigned i = 0; i < words; ++i) {
      // Each word has a 1 in 40 chance of switching the state, which gives runs of about 40 words
      // on average. The switch comes before the word is built, so that word already carries the
      // new state.
      if (random(40) == 0) fast = !fast;
      // Drawn in a statement of its own: two draws within one expression would have no fixed
      // order, and the words could then differ between compilers.
      const unsigned channel = random(4);
      // Bit 15 marks a fast sample, bits 13 and 14 hold the channel and bits 0 to 11 the value;
      // bit 12 stays 0. A fast sample of 0x123 on channel 2 gives 0x8000 | 0x4000 | 0x123 =
      // 0xC123.
      const unsigned word = (fast ? 0x8000u : 0u) | (channel << 13) | random(4096);
      char text[16];
      // The longest text is the separator and a quoted word, 10 characters and the terminator,
      // which fits in 16. The first word gets no separator, as JSON allows no stray comma.
      std::snprintf(text, sizeof text, "%s\"0x%04X\"", i ? ", " : "", word);
      json += text;
    }
    // Ends the sample list and the event; the return below ends the event list and the whole
    // object.
    json += "]}";
  }
  return json + "]}";
}

// The list lengths follow from the generator. With single curves, four waveforms of four channels
// and two RMS events give 18 pictures, and the last event by number makes 19. Overlaid, the six
// events give one picture each, and the last event makes 7.
TEST(EventDisplayIdentity, LocationsOfRandomSamples) {
  const std::vector<std::pair<std::uint32_t, std::vector<std::vector<std::uint64_t>>>> cases = {
      {1,
       {{0xb37e8b4a0879c8e0ull, 0xda85c17a88d58861ull, 0x29c480e9ddbe4686ull, 0xd34d218950fb29b8ull,
         0x78f493e65b76842dull, 0x812c7b24ffd503f3ull, 0xbe518ca143ccdee0ull, 0x44db1004a7e643b0ull,
         0xddad20ec303b878dull, 0x305b89c7b60aca69ull, 0xe1a8aafa0dd9458cull, 0x690d65fd8af5f5bdull,
         0xbff9bd1b69839ac6ull, 0xa95c90a530a6a86cull, 0xe003eef9f9e9dc0ull, 0xbf8eb7dc8281af48ull,
         0x408e13c89df1b88cull, 0xaf732aefd950f361ull, 0xaf732aefd950f361ull},
        {0x491ab0096dd4a3a8ull, 0xe5797aabb529cf89ull, 0x5c7bda2e2517462dull, 0xe9667d28b107cde9ull,
         0xb68e065acbf2f4f9ull, 0x7ea88517c0e15fe9ull, 0x7ea88517c0e15fe9ull}}},
      {2,
       {{0x4f5bdbfa5247e20cull, 0xeaddaf4932f67e5dull, 0xd33a72f3845e27daull, 0x175a8f74ceb67e54ull,
         0xc4392ac059b3e225ull, 0xe628f4d7541d71eeull, 0xbfee78e562552dacull, 0xfcd7d732855391ccull,
         0x13bc340e751fc5b5ull, 0xf9123e0476736459ull, 0x7db6e157330de0dbull, 0x25d7a7f08993bd3bull,
         0x3dd106cdd9a1b4f5ull, 0x3fb3568b15a44d63ull, 0x941ff9345bc06c0ull, 0xf23b3d1d47ae0a45ull,
         0xcec0cbcb8a55724bull, 0xc3b486648fbbd811ull, 0xc3b486648fbbd811ull},
        {0xdc39ae9c0a95b684ull, 0x99a3620dff688e9dull, 0xfbad28c5659b8ce5ull, 0x906e549fcf413166ull,
         0x1267e64aabb4bf3eull, 0xab1657a0b8fdd129ull, 0xab1657a0b8fdd129ull}}},
  };
  std::string actual;
  bool differ = false;
  for (const auto& [seed, want] : cases) {
    // Generated once per seed, so both modes draw the same samples.
    const std::string json = random_scenario(seed);
    const std::vector<std::vector<std::uint64_t>> got = {event_pictures(json, false),
                                                         event_pictures(json, true)};
    // The seed labels the digests, so a failing case can be matched to its entry and generated
    // again.
    actual += "seed " + std::to_string(seed) + ": {" + digest_list(got[0]) + ", " +
              digest_list(got[1]) + "}\n";
    if (got != want) differ = true;
  }
  EXPECT_FALSE(differ) << actual;
}

}  // namespace
}  // namespace qvr::display
