#include "testkit/screen_shot.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless_presenter.h"

namespace qvr::testkit {

namespace {

struct Shot {
  platform::DisplayAdapter screen;
  std::string path;
};

// Holds the shots of the running test and writes them at its end when it failed.
class ShotKeeper final : public ::testing::EmptyTestEventListener {
 public:
  void keep(const platform::DisplayAdapter& screen, const std::string& name) {
    shots_.push_back({screen, std::string(QVR_BINARY_DIR) + "/" + name});
  }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    if (test.result()->Failed()) {
      for (const Shot& shot : shots_) {
        const Status saved = platform::HeadlessPresenter::save_png(shot.screen, shot.path);
        std::printf("screen of the failed test: %s%s\n", shot.path.c_str(),
                    saved.ok() ? "" : (" not written: " + saved.error()).c_str());
      }
    }
    shots_.clear();
  }

 private:
  std::vector<Shot> shots_;
};

ShotKeeper& keeper() {
  // Registered once, at the first shot; the listener list owns it from then on.
  static ShotKeeper* const instance = [] {
    auto* created = new ShotKeeper;
    ::testing::UnitTest::GetInstance()->listeners().Append(created);
    return created;
  }();
  return *instance;
}

}  // namespace

void save_shot(const platform::DisplayAdapter& screen, const std::string& name) {
  keeper().keep(screen, name);
}

}  // namespace qvr::testkit
