#include "effects/browser/fx_new_badges.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/log.h"
#include "base/settings.h"
#include "effects/core/fx_catalog.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

class FxNewBadges : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lw-newbadge-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    drainLogPane();
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path file() const { return dir_ / "native-settings.json"; }
  int markLines() {
    std::vector<std::string> lines = drainLogPane();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("ran - its NEW label is cleared.") != std::string::npos;
    }));
  }
  fs::path dir_;
};

TEST_F(FxNewBadges, ShowNewRules) {
  fxIdSet ids{"fire", "snow"};
  fxRanMap ran{{"snow", true}};
  struct Case {
    const char* id;
    const fxRanMap* ran;
    bool want;
  } cases[] = {
      {"fire", nullptr, true},   {"fire", &ran, true},      {"snow", &ran, false},
      {"snow", nullptr, true},   {"video:a.mp4", &ran, true}, {"stray", nullptr, false},
      {"", nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(fxShowNew(c.id, ids, c.ran), c.want) << c.id;
  fxRanMap ranVideo{{"video:a.mp4", true}, {"stray", true}};
  EXPECT_FALSE(fxShowNew("video:a.mp4", ids, &ranVideo));
  EXPECT_FALSE(fxShowNew("stray", ids, &ranVideo));
}

TEST_F(FxNewBadges, NewIdsJoinCatalogueAndRegistries) {
  fxRegisterNewIdSource([](std::vector<std::string>& out) {
    out.push_back("phys:test-only-kind");
    out.push_back("phys:test-only-kind");
  });
  fxIdSet ids = fxNewIDSet();
  EXPECT_TRUE(ids.contains("phys:test-only-kind"));
  for (const fxInfo& f : fxCatalog()) EXPECT_TRUE(ids.contains(f.id)) << f.id;
}

TEST_F(FxNewBadges, MarkSavesOnceAndSurvivesRestart) {
  {
    SettingsStore store(dir_);
    store.load();
    EXPECT_EQ(store.get().FxRan.size(), 0u);
    fxMarkRan(store, "");
    EXPECT_FALSE(fs::exists(file()));
    // A fresh store writes no "fx_ran" key at all.
    store.save();
    Result<std::string> text = encodeSettings(store.get());
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->find("fx_ran"), std::string::npos);
    fs::remove(file());

    std::vector<std::string> list{"fire", "aurora", "fire"};
    fxMarkRanList(store, list);
    EXPECT_EQ(markLines(), 2);
    ASSERT_TRUE(fs::exists(file()));
    // Marking again neither saves (the removed file stays away) nor logs.
    fs::remove(file());
    fxMarkRan(store, "fire");
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(markLines(), 0);
    fxMarkRan(store, "snow");
  }
  SettingsStore again(dir_);
  nativeSettings s = again.load();
  EXPECT_EQ(s.FxRan, (fxRanMap{{"aurora", true}, {"fire", true}, {"snow", true}}));
}

TEST_F(FxNewBadges, PaintHandOverGoesThroughQueue) {
  SettingsStore store(dir_);
  store.load();
  fxMarkRan(store, "old");
  BoundedQueue<std::function<void()>> q(1, QueueFull::Block);
  std::vector<std::string> drawn{"old", "fire", "snow"};
  ASSERT_TRUE(fxHandOverPainted(store, drawn, q));
  // Nothing is marked during the paint, and a second paint waits for the pending hand-over.
  EXPECT_FALSE(store.get().FxRan.contains("fire"));
  EXPECT_FALSE(fxHandOverPainted(store, drawn, q));
  for (auto& fn : q.drain()) fn();
  EXPECT_EQ(store.get().FxRan, (fxRanMap{{"fire", true}, {"old", true}, {"snow", true}}));
  // All drawn ids are marked now: no further hand-over.
  EXPECT_FALSE(fxHandOverPainted(store, drawn, q));

  // A full queue drops the hand-over; the next paint tries again.
  std::vector<std::string> more{"rain"};
  ASSERT_TRUE(q.tryPush([] {}));
  EXPECT_FALSE(fxHandOverPainted(store, more, q));
  q.drain();
  EXPECT_TRUE(fxHandOverPainted(store, more, q));
  for (auto& fn : q.drain()) fn();
  EXPECT_TRUE(store.get().FxRan.contains("rain"));
}

TEST_F(FxNewBadges, CardTitle) {
  EXPECT_EQ(fxNewCardTitle("Fire \u00b7 new"), "NEW \u00b7 Fire");
  EXPECT_EQ(fxNewCardTitle("Fire"), "Fire");
  EXPECT_EQ(fxNewCardTitle(" \u00b7 new"), "NEW \u00b7 ");
}

}  // namespace
}  // namespace lw
