// The trend plots draw the same pixels as the record-by-record drawing they replaced: every
// plot of every shipped scenario and of dense locations of random records, whole, zoomed, on
// fixed limits and on the next channel, held against the digests of the pictures it drew.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "main/plots/plots_test_support.h"
#include "main/plots/trend_plot.h"
#include "testkit/scenarios/scenario_locations.h"

namespace qvr::plots {
namespace {

namespace fs = std::filesystem;
using output::testing::digest_list;
using output::testing::planes_digest;

// The pictures of one plot: the whole location, the middle half of it, the middle half on
// fixed limits that cut the trend, the fixed limits' window of the next channel.
std::vector<std::uint64_t> plot_pictures(testing::PlotLocation& location, PlotChoice choice) {
  // Gives four digests, or an empty list when nothing is loaded or start() refuses. Console, scale
  // and state are new for each call, so the fixed limits set below never reach the next plot.
  output::testing::TestConsole console;
  const ui::ColourTable colours = ui::ColourTable::for_set(ui::ColourSet::Colour);
  output::PlotScaleValues scale;
  int help_topic = 1;
  location.cache().open();
  PlotLoadIo io{location.cache(), location.paths(), location.active(), {}, {}};
  const LoadResult loaded = load_plot_data(choice, io);
  std::vector<std::uint64_t> out;
  if (loaded.outcome != LoadOutcome::Loaded) return out;
  TrendPlotContext context{*console.console,
                           colours,
                           location.cache(),
                           loaded.summary.record_count,
                           location.active().name,
                           loaded.summary,
                           scale,
                           help_topic,
                           {}};
  TrendPlotState state;
  state.choice = choice;
  TrendPlot plot(context, state);
  if (!plot.start()) return out;
  out.push_back(planes_digest(console.display()));
  const display::ZoomBox whole = state.zoom.current();
  plot.handle_key('Z');
  // The first Z put the cursors at its own places, so the new ones are written after it; the plot
  // works on this same state. The second Z zooms in. A whole window of 500 hundredths puts them
  // 250 apart, which is widened to 500 around the same middle, so the first two pictures can be
  // equal.
  state.left_x = whole.x_left + whole.width() / 4;
  state.right_x = whole.x_right - whole.width() / 4;
  plot.handle_key('Z');
  out.push_back(planes_digest(console.display()));
  const display::ZoomBox half = state.zoom.current();
  scale.fixed_limits = true;
  // An RMS window covers both panes, so the limits come from its upper half. For values of 100 to
  // 200 it runs from -20 to 205, and the limits become -20 + 0.55 * 225 = 103.75 and -20 + 0.8 *
  // 225 = 160.
  scale.low_limit = static_cast<float>(half.y_bottom + 0.55 * half.height());
  scale.high_limit = static_cast<float>(half.y_bottom + 0.8 * half.height());
  // The scale was changed directly and not through a key, so the plot has to be told to draw
  // again.
  plot.redraw();
  out.push_back(planes_digest(console.display()));
  // With no other channel to go to, the picture stays as it was. The lists of the frequency plot
  // show this: their third and fourth digests are equal.
  plot.handle_key('N');
  out.push_back(planes_digest(console.display()));
  location.cache().close();
  return out;
}

// The order is that of the lists in the expected tables below, which are compared by position.
constexpr PlotChoice kChoices[] = {PlotChoice::RmsImpulse, PlotChoice::Frequency,
                                   PlotChoice::Sensor};

// The directory decides what is drawn, not the table, so a new scenario fails until it has a row.
// The differences are collected and tested once at the end, so that one run prints the digests of
// all scenarios drawn.
TEST(TrendPlotIdentity, EveryPlotOfEveryShippedScenario) {
  // Scenario, then RMS/Impulse, Frequency and Sensor pictures (none where nothing is plotted).
  const std::map<std::string, std::vector<std::vector<std::uint64_t>>> expected = {
      // Recorded when the scenario was added (after the faster drawing landed).
      {"sags.json",
       {{0xefccf97d3beb660full, 0x8146674ce358a45bull, 0x78bbc7e719221b7dull,
         0xdde94269275e3b48ull},
        {0xaf2348260157e45bull, 0xf36cca220fa4ca8aull, 0x1e2636c92102ac44ull,
         0x1e2636c92102ac44ull},
        {0xeb805718f5caacf8ull, 0x93709a72852d0ba0ull, 0x31207ca3e4089df8ull,
         0x31207ca3e4089df8ull}}},
      {"sensor.json",
       {{0xef2d1a09922073daull, 0x73e1f2194c0a6b32ull, 0x5143ce0545832716ull,
         0x5143ce0545832716ull},
        {0x59737833c3923ffcull, 0x431f7ac7230ca44cull, 0xe45bc258f5402da4ull,
         0xe45bc258f5402da4ull},
        {0xc75b92de26db319full, 0x2e337cf7746580c8ull, 0xbda9df3a74a4dcf2ull,
         0x4c70ab627b877064ull}}},
      {"frequency.json",
       {{0xfa91dc55d2d41cf1ull, 0x8bb8b43adb1c4dull, 0x2ea27ae3fcb953b9ull, 0x2ea27ae3fcb953b9ull},
        {0x3a70dd3cc1b58753ull, 0x4d7c545778b5f5e3ull, 0x7523e80d1305e8bdull,
         0x7523e80d1305e8bdull},
        {0xb752ace591658af5ull, 0xccd301b93bb81649ull, 0xd856e2b5b37a863dull,
         0xd856e2b5b37a863dull}}},
      {"initial_rms.json",
       {{0x2ee77c000fd20247ull, 0x8af6410e912a656full, 0x1883292cf63c6841ull,
         0x6c50536db7302b8dull},
        {0x6b401a11ddb6193ull, 0x37aa28f558173e33ull, 0x5528ba79598bb9efull, 0x5528ba79598bb9efull},
        {0x88f6ae713ea85d6bull, 0xab412adbe706aabull, 0xa482dd32a6e36ce5ull,
         0xa482dd32a6e36ce5ull}}},
      {"waveform_raw.json",
       {{0xcb773d68f1a0a04full, 0xcb773d68f1a0a04full, 0x7672231341d8cc2dull,
         0x7672231341d8cc2dull},
        {0xccf818431608dcf3ull, 0xccf818431608dcf3ull, 0x829a00d8925371dfull,
         0x829a00d8925371dfull},
        {0x4f6bfad668fb6425ull, 0x4f6bfad668fb6425ull, 0xefb8fd98c8b661f9ull,
         0xefb8fd98c8b661f9ull}}},
      {"rms.json",
       {{0x20a52d0a32441b6cull, 0x8d0e72aab224dbabull, 0xaadfccdb327067adull,
         0x308959702e0d6942ull},
        {0xe31e5c1a2618ffecull, 0x6124ada603e0578cull, 0xa824921c7aebc194ull,
         0xa824921c7aebc194ull},
        {0x1caceb916f7d3df2ull, 0x215b85d4eb3cd0faull, 0x68007dd20fc9ed42ull,
         0x68007dd20fc9ed42ull}}},
      {"demo.json",
       {{0x9d4e16c92dfa3e12ull, 0x1d40f2d426b0b37cull, 0xc8b1887831d4e708ull,
         0x2d177b69a5457484ull},
        {0x3fbddde773167ec5ull, 0xbc527ef1590ebbb7ull, 0xea3970137e1a30f2ull,
         0xea3970137e1a30f2ull},
        {0x6af7553fee4c4b6cull, 0x3aadbf95129a75b7ull, 0xd597c9d212950b4ull,
         0x38e843d2766cdcb0ull}}},
      {"big_numbers.json",
       {{0xfedf4cdaa8814b11ull, 0xfedf4cdaa8814b11ull, 0x55105dc2d5d36a95ull,
         0x55105dc2d5d36a95ull},
        {0xe1faaae9ac44f257ull, 0xe1faaae9ac44f257ull, 0x6d94826b0cffdf0dull,
         0x6d94826b0cffdf0dull},
        {0x7417059204811165ull, 0x7417059204811165ull, 0x47ad02e5c5b844c9ull,
         0x47ad02e5c5b844c9ull}}},
      {"waveform_ac.json",
       {{0xa5c3d63bb1908607ull, 0xa5c3d63bb1908607ull, 0xb81fc26bb5355181ull, 0xb59e6ef0f47abadull},
        {0x66db339b7b6876c3ull, 0x66db339b7b6876c3ull, 0x42ad544908d2ec0full,
         0x42ad544908d2ec0full},
        {0x64906f17e5380dc5ull, 0x64906f17e5380dc5ull, 0x837e96cdfd1c8719ull,
         0x837e96cdfd1c8719ull}}},
      {"power_monitor.json",
       {{0x3d76b579afdc977cull, 0x1fcc39c5974a8402ull, 0x684c9b99f4375f26ull,
         0x684c9b99f4375f26ull},
        {0x93d5d8f451c0cb28ull, 0xdf46ce699a14332aull, 0x6e98ef79f2ccbbeeull,
         0x6e98ef79f2ccbbeeull},
        {0x8ed1a1b42aba88c6ull, 0xefcea9f1783b992cull, 0xad6fe0a1807c67b0ull,
         0xad6fe0a1807c67b0ull}}},
  };
  const fs::path dir = fs::path(QVR_SOURCE_DIR) / "tools/qvrsim/scenarios";
  std::string actual;
  bool differ = false;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // rfind from position 0 can match only at the start of the name, so this tests for a prefix.
    if (name.rfind("disk_", 0) == 0) continue;  // damaged data disks: not converted
    testing::PlotLocation location(testkit::shipped_scenario(name));
    std::vector<std::vector<std::uint64_t>> got;
    for (const PlotChoice choice : kChoices) got.push_back(plot_pictures(location, choice));
    // Built in the shape of a table row, so the message of a failure can be held against the table
    // directly.
    actual += "{\"" + name + "\", {" + digest_list(got[0]) + ", " + digest_list(got[1]) + ", " +
              digest_list(got[2]) + "}},\n";
    const auto want = expected.find(name);
    if (want == expected.end() || want->second != got) differ = true;
  }
  EXPECT_FALSE(differ) << actual;
}

// A dense location of random records: RMS events on four channels a few seconds apart with
// limits that change now and then, impulses, power periods, frequency and sensor events, and
// (hostile) a few values that are no numbers or far beyond the plot.
database::ConvertedLocation random_location(std::uint32_t seed, int records, bool hostile) {
  // The C++ standard fixes the numbers of mt19937 for a seed but not those of its distributions,
  // so the helpers below use plain arithmetic to get the same records with every library. Each
  // draw shifts the ones after it: adding, dropping or moving a call changes the records and with
  // them the digests.
  std::mt19937 engine(seed);
  // Gives 0 to n - 1; n must be above 0.
  auto random = [&](int n) { return static_cast<int>(engine() % static_cast<unsigned>(n)); };
  auto value = [&](double low, double high) {
    // A draw of 50000 between 0 and 400 gives 200. The fraction stops at 0.99999.
    return static_cast<float>(low + (high - low) * static_cast<double>(random(100000)) / 100000.0);
  };
  database::ConvertedLocation location;
  database::IndexFile& index = location.index;
  // The masks agree with the channels set below: four bits for 'A' to 'D', and bits 0 and 2 for
  // sensors '1' and '3'.
  index.header.channel_mask = 0x0F;
  index.header.sensor_mask = 0x05;
  index.header.record_count = static_cast<float>(records + 1);
  // The limits live outside the loop, so a value holds from record to record until one of the
  // draws of 1 in 40 replaces it.
  float high = 132, low = 108;
  std::int64_t moment = 0;
  for (int i = 0; i < records; ++i) {
    database::IndexRecord r;
    // Moves on by 1 to 700 hundredths, so times rise strictly. Even 6000 steps of 700 make
    // 4200000, less than the 8640000 of a day, so the cases below stay on date 5000.
    moment += 1 + random(700);
    r.date = 5000 + static_cast<std::int32_t>(moment / 8640000);
    r.time = static_cast<std::int32_t>(moment % 8640000);
    r.event_number = i + 1;
    const int pick = random(100);
    // Out of 100 draws about 2 are power-off, 2 power-on, 4 type 0, 4 type 1 and 88 type 21 or 22.
    // The last branch alone makes a second draw, so the later numbers depend on the branch taken.
    r.type = pick < 2    ? database::kTypePowerOff
             : pick < 4  ? database::kTypePowerOn
             : pick < 8  ? 0
             : pick < 12 ? 1
                         : 21 + random(2);
    r.channel = r.type == 1 ? '1' + 2 * random(2) : 'A' + random(4);
    if (random(40) == 0) high = value(125, 140);
    if (random(40) == 0) low = value(95, 112);
    r.rms_maximum = value(110, 150);
    r.rms_minimum = value(70, 115);
    r.rms_value = random(10) == 0 ? 0.0f : value(100, 130);
    r.value1 = value(44, 70);
    r.value2 = value(44, 70);
    r.high_limit = high;
    r.low_limit = low;
    r.impulse_peak_positive = random(3) == 0 ? 0.0f : value(0, 400);
    r.impulse_peak_negative = random(3) == 0 ? 0.0f : -value(0, 400);
    // hostile is tested first, so ordinary locations use no draw here. About 1 record in 150 gets
    // an odd value.
    if (hostile && random(150) == 0) {
      const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), 3e38f, -3e38f};
      (random(2) ? r.rms_minimum : r.impulse_peak_positive) = odd[random(4)];
    }
    r.channel_units = "Volts  ";
    r.units_text = "DEG F     ";
    index.records.push_back(r);
  }
  location.graph.assign(256, 0);
  return location;
}

TEST(TrendPlotIdentity, DenseLocationsOfRandomRecords) {
  struct Case {
    std::uint32_t seed;
    int records;
    bool hostile;
    std::vector<std::vector<std::uint64_t>> pictures;
  };
  // The plot is 546 pixels wide, so over the whole window 6000 records make about 11 for each
  // column, 3000 between 5 and 6, and 600 about 1.
  const std::vector<Case> cases = {
      {1,
       6000,
       false,
       {{0x2488ee2fdce796b5ull, 0xde6ff3830691845bull, 0xab529d90a2dbe614ull,
         0x2e50ba7aa518733cull},
        {0xd31e72b9e9cdda26ull, 0x7c0c7b1bbb76c0e6ull, 0x155237c401dad673ull,
         0x155237c401dad673ull},
        {0x3d065f0c6318f35aull, 0x90c5cdaf92955bc6ull, 0xdee9bd662a2b366eull,
         0x9654c4ab8dd5a01bull}}},
      {2,
       600,
       false,
       {{0xd8724aa01b923cd1ull, 0x886bada329166fb6ull, 0x2af51f2a4a8ad56full,
         0xd12fde980b7416bcull},
        {0x229e0437abdbb3ddull, 0xddb3c4aa49b5f0d4ull, 0xde6e77a8d9c00fefull,
         0xde6e77a8d9c00fefull},
        {0x731ee7916d867a55ull, 0xf64bd03efe948f43ull, 0xf33368bc4bc90d26ull,
         0x642dfb0f0c7a844bull}}},
      {3,
       3000,
       true,
       {{0xf324d98e04bedb3bull, 0x33deffad920a6030ull, 0xf42791162ba5d2e3ull,
         0x2dabed274ebfdcbeull},
        {0xf086532354ec16d1ull, 0x5efa3281931236cfull, 0xe8573b82cfb6f584ull,
         0xe8573b82cfb6f584ull},
        {0xd2a5dfe2d5c2b21bull, 0x36aa1e0bd994185full, 0x60d2e72d723c699cull,
         0x3cb4cd6e00d2de79ull}}},
  };
  std::string actual;
  bool differ = false;
  for (const Case& c : cases) {
    testing::PlotLocation location(random_location(c.seed, c.records, c.hostile));
    std::vector<std::vector<std::uint64_t>> got;
    for (const PlotChoice choice : kChoices) got.push_back(plot_pictures(location, choice));
    actual += "seed " + std::to_string(c.seed) + ": {" + digest_list(got[0]) + ", " +
              digest_list(got[1]) + ", " + digest_list(got[2]) + "}\n";
    if (got != c.pictures) differ = true;
  }
  EXPECT_FALSE(differ) << actual;
}

}  // namespace
}  // namespace qvr::plots
