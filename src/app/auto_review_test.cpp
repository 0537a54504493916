#include "app/auto_review.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "effects/physics/phys_stopped.h"
#include "render/player.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

using testing::logged;
using testing::takeLogLines;

struct ReviewFixture {
  testing::TempDir dir;
  App app;
  AutoReview review;
  bool windowOpen = true;
  std::string openRefusal;
  std::function<void()> duringOpen;  // something the user does while the output is being opened
  int opens = 0;

  ReviewFixture() {
    auto p = std::make_shared<Project>();
    p->surfaces.emplace();
    Surface s;
    s.id = "wall";
    p->surfaces->push_back(s);
    p->scenes = std::vector<Scene>(2);  // a scene to change to
    app.pl.store(newPlayer(p, dir / "content"));
    app.setCurrent(projEntry{"room", dir / "room.json", dir / "content"});
    review.hooks.projOpen = [this](App&) { return windowOpen; };
    review.hooks.rebindProjectorIfSelectionChanged = [this](App&) {
      ++opens;
      if (duringOpen) duringOpen();
      return openRefusal;
    };
    review.hooks.openProjector = review.hooks.rebindProjectorIfSelectionChanged;
    physStopped = false;
    takeLogLines();
  }
  ~ReviewFixture() { physStopped = false; }

  Assign shown() {
    std::lock_guard lk(app.pl.load()->R->spatialOutputMu);
    return app.pl.load()->R->physPreview;
  }
};

Assign effect(const char* id) {
  Assign a;
  a.id = id;
  return a;
}

const char* const kOkLine =
    "Automatic review: all-effects settings on selected output. Stop preview remains stopped; nothing saved.";

TEST(AutoReview, InstallsAndLogs) {
  ReviewFixture f;
  ASSERT_TRUE(f.review.reviewStart(&f.app, "all-effects"));
  EXPECT_TRUE(f.review.reviewPhysical(&f.app, "all-effects", effect("m-fire")));
  EXPECT_EQ(f.shown().id, "m-fire");
  EXPECT_TRUE(logged(takeLogLines(), kOkLine));
}

TEST(AutoReview, StopHoldsAnOwnerUntilItsPageStartsAgain) {
  ReviewFixture f;
  const std::uint64_t e0 = f.review.reviewEpoch();
  f.review.reviewStop(&f.app, "all-effects");
  EXPECT_EQ(f.review.reviewEpoch(), e0 + 1);
  EXPECT_FALSE(f.review.reviewAllowed(&f.app, "all-effects"));
  EXPECT_TRUE(f.review.reviewAllowed(&f.app, "ag"));
  EXPECT_FALSE(f.review.reviewPhysical(&f.app, "all-effects", effect("m-fire")));
  EXPECT_TRUE(f.review.reviewStart(&f.app, "all-effects"));
  EXPECT_TRUE(f.review.reviewAllowed(&f.app, "all-effects"));
  // Without an application record a start is allowed and a review never is.
  EXPECT_TRUE(f.review.reviewStart(nullptr, "x"));
  EXPECT_FALSE(f.review.reviewAllowed(nullptr, "x"));
}

TEST(AutoReview, NothingShowsWhileSomethingElseOwnsTheOutput) {
  struct Case {
    const char* name;
    std::function<void(ReviewFixture&)> set;
  } cases[] = {
      {"paused", [](ReviewFixture& f) { f.app.pl.load()->paused = true; }},
      {"blackout", [](ReviewFixture& f) { f.app.pl.load()->blackout = true; }},
      {"export", [](ReviewFixture& f) { f.app.pl.load()->exportOwned = true; }},
      {"calibration paused", [](ReviewFixture& f) { f.app.pl.load()->calibrationPaused = true; }},
      {"pumpkin dark", [](ReviewFixture& f) { f.app.pl.load()->pumpkinAutoDark = true; }},
      {"show owns projector", [](ReviewFixture& f) { f.review.hooks.showOwnsProjector = [](const Player&) { return true; }; }},
      {"calibration running", [](ReviewFixture& f) { f.review.hooks.calibrationActive = [] { return true; }; }},
      {"physics stopped", [](ReviewFixture&) { physStopped = true; }},
      {"no project", [](ReviewFixture& f) { f.app.pl.load()->P.reset(); }},
      {"no player", [](ReviewFixture& f) { f.app.pl.store(nullptr); }},
      {"spatial sound stuck", [](ReviewFixture& f) { f.app.services.spatialAudioStop = [](const std::string&) { return false; }; }},
  };
  for (const Case& c : cases) {
    ReviewFixture f;
    c.set(f);
    EXPECT_FALSE(f.review.reviewPhysical(&f.app, "all-effects", effect("m-fire"))) << c.name;
    EXPECT_EQ(f.opens, 0) << c.name;
    EXPECT_TRUE(takeLogLines().empty()) << c.name;
    if (f.app.pl.load() && f.app.pl.load()->R) EXPECT_EQ(f.shown().id, "") << c.name;
  }
}

TEST(AutoReview, UnavailableOutputIsLoggedOnceAndKeepsThePreviousPreview) {
  ReviewFixture f;
  ASSERT_TRUE(f.review.reviewPhysical(&f.app, "all-effects", effect("m-fog")));
  takeLogLines();
  f.openRefusal = "display gone";
  EXPECT_FALSE(f.review.reviewPhysical(&f.app, "all-effects", effect("m-fire")));
  auto lines = takeLogLines();
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_TRUE(logged(lines, "Automatic review: output unavailable (display gone); previous preview retained. Nothing saved."));
  EXPECT_EQ(f.shown().id, "m-fog");

  f.openRefusal.clear();
  f.windowOpen = false;  // opened without complaint, yet no window
  EXPECT_FALSE(f.review.reviewPhysical(&f.app, "all-effects", effect("m-fire")));
  EXPECT_TRUE(logged(takeLogLines(), "Automatic review: output unavailable (); previous preview retained. Nothing saved."));
}

TEST(AutoReview, GivesUpSilentlyWhenTheShowChangesMeanwhile) {
  struct Case {
    const char* name;
    std::function<void(ReviewFixture&)> act;
  } cases[] = {
      {"scene change", [](ReviewFixture& f) { f.app.pl.load()->Select(1); }},
      {"pause", [](ReviewFixture& f) { f.app.pl.load()->SetPaused(true); }},
      {"pause and resume", [](ReviewFixture& f) { f.app.pl.load()->SetPaused(true); f.app.pl.load()->SetPaused(false); }},
      {"other physics preview", [](ReviewFixture& f) { f.app.pl.load()->R->SetPhysPreview(effect("phys:sand")); }},
      {"scene preview", [](ReviewFixture& f) { f.app.pl.load()->R->SetScenePreviewLeased("xmas", {{"wall", effect("xmas-star")}}); }},
      {"other owner stopped", [](ReviewFixture& f) { f.review.reviewStop(&f.app, "ag"); }},
      {"project switch", [](ReviewFixture& f) { f.app.pl.load()->SetProject(std::make_shared<Project>(*f.app.pl.load()->P), f.dir / "c"); }},
      {"project path", [](ReviewFixture& f) { f.app.setCurrent(projEntry{"other", f.dir / "other.json", f.dir / "c"}); }},
  };
  for (const Case& c : cases) {
    ReviewFixture f;
    f.duringOpen = [&f, &c] { c.act(f); };
    const std::string before = f.shown().id;
    EXPECT_FALSE(f.review.reviewPhysical(&f.app, "all-effects", effect("m-fire"))) << c.name;
    EXPECT_EQ(f.opens, 1) << c.name;
    EXPECT_TRUE(takeLogLines().empty()) << c.name;
    EXPECT_NE(f.shown().id, "m-fire") << c.name;
  }
}

}  // namespace
}  // namespace lw
