// Trend plot views over plot records written straight into the cache, so that each case
// shows exactly the events it needs: the value labels and units of a sensor whose range
// goes below zero, and the style of the last segment by the first power record after the
// window's end.
#include <gtest/gtest.h>

#include <vector>

#include "main/plots/plots_test_support.h"
#include "main/plots/trend_plot.h"
#include "testkit/cells.h"

namespace qvr::plots {
namespace {

using testkit::cells_show;

constexpr int kDay = 9000;
constexpr std::int32_t kHour = 360000;

PlotRecord sensor_record(std::int32_t time, float before, float after, int number) {
  PlotRecord r;
  r.kind = kSensorKind;
  r.channel = '1';
  r.value_a = before;
  r.value_b = after;
  r.value_c = after;
  r.date = kDay;
  r.time = time;
  r.event_number = number;
  r.set_units_text("  kPa     ");
  return r;
}

PlotRecord power_record(int kind, std::int32_t time, int number) {
  PlotRecord r;
  r.kind = kind;
  r.channel = 'A';
  r.date = kDay;
  r.time = time;
  r.event_number = number;
  return r;
}

// A sensor plot over the given records (sensor 1 in the mask).
class CraftedPlot {
 public:
  explicit CraftedPlot(const std::vector<PlotRecord>& records)
      : loc_(testkit::shipped_scenario("demo.json")) {
    loc_.cache().open();
    for (std::size_t i = 0; i < records.size(); ++i)
      loc_.cache().put(static_cast<int>(i), records[i].encode());
    summary_.sensor_mask = 1;
    summary_.record_count = static_cast<int>(records.size());
    state_.choice = PlotChoice::Sensor;
    context_ = std::make_unique<TrendPlotContext>(TrendPlotContext{*console_.console,
                                                                   colours_,
                                                                   loc_.cache(),
                                                                   summary_.record_count,
                                                                   loc_.active().name,
                                                                   summary_,
                                                                   scale_,
                                                                   help_topic_,
                                                                   {}});
    plot_ = std::make_unique<TrendPlot>(*context_, state_);
  }
  TrendPlot& plot() { return *plot_; }
  TrendPlotState& state() { return state_; }
  const platform::DisplayAdapter& screen() { return console_.display(); }
  output::GraphicsColours roles() const { return output::GraphicsColours::from_table(colours_); }

 private:
  testing::PlotLocation loc_;
  output::testing::TestConsole console_;
  ui::ColourTable colours_ = ui::ColourTable::for_set(ui::ColourSet::Colour);
  output::PlotScaleValues scale_;
  PlotDataSummary summary_;
  int help_topic_ = 1;
  TrendPlotState state_;
  std::unique_ptr<TrendPlotContext> context_;
  std::unique_ptr<TrendPlot> plot_;
};

TEST(TrendPlotReview, ASensorBelowZeroGetsSignedLabelsAndItsTrimmedUnits) {
  // From -150 up to 20: range 170, so the window runs from -158.5 to 28.5; the bottom's
  // three whole digits set the picture for all three labels.
  CraftedPlot p({sensor_record(1 * kHour, -150, -150, 1), sensor_record(2 * kHour, -150, 20, 2),
                 sensor_record(3 * kHour, 20, 20, 3)});
  ASSERT_TRUE(p.plot().start());
  const output::GraphicsColours c = p.roles();
  EXPECT_TRUE(cells_show(p.screen(), 3, 9, "Sensor Summary Channel S1", c.title));
  EXPECT_TRUE(cells_show(p.screen(), 4, 3, "   kPa", c.text));
  EXPECT_TRUE(cells_show(p.screen(), 5, 1, "   28.50", c.text));
  EXPECT_TRUE(cells_show(p.screen(), 13, 1, "  -65.00", c.text));
  EXPECT_TRUE(cells_show(p.screen(), 22, 1, " -158.50", c.text));
}

TEST(TrendPlotReview, TheFirstPowerRecordAfterTheWindowSetsTheLastSegmentsStyle) {
  struct Case {
    const char* name;
    std::vector<PlotRecord> tail;  // after the sensor events, all beyond the first window
    bool dotted;
  } cases[] = {
      {"nothing after the window", {}, false},
      {"power off after the window", {power_record(kPowerOffKind, 5 * kHour, 4)}, true},
      {"power on after the window", {power_record(kPowerOnKind, 5 * kHour, 4)}, false},
      {"power on, then power off",
       {power_record(kPowerOnKind, 5 * kHour, 4), power_record(kPowerOffKind, 6 * kHour, 5)},
       false},
  };
  for (const Case& c : cases) {
    std::vector<PlotRecord> records = {sensor_record(1 * kHour, 70, 71, 1),
                                       sensor_record(2 * kHour, 71, 75, 2),
                                       sensor_record(3 * kHour, 75, 72, 3)};
    records.insert(records.end(), c.tail.begin(), c.tail.end());
    CraftedPlot p(records);
    ASSERT_TRUE(p.plot().start()) << c.name;
    // The first window ends at the last record, so the power records lie beyond it only
    // after zooming to the sensor events.
    p.state().left_x = 1 * kHour;
    p.state().right_x = 3 * kHour;
    p.state().cursors_shown = true;
    p.plot().handle_key('Z');
    EXPECT_EQ(p.plot().status().zoom_level, 1) << c.name;
    EXPECT_DOUBLE_EQ(p.plot().status().window.x_right, 3 * kHour) << c.name;
    EXPECT_EQ(p.plot().status().last_segment_dotted, c.dotted) << c.name;
  }
}

}  // namespace
}  // namespace qvr::plots
