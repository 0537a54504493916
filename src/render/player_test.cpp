#include "render/player.h"

#include <gtest/gtest.h>

#include <map>

#include "effects/core/audio_reactive.h"
#include "project/project_json.h"
#include "render/focus_highlight.h"
#include "render/scene_paint.h"
#include "testing/log_lines.h"

namespace lw {
namespace {

using namespace std::chrono_literals;
using testing::takeLogLines;

std::shared_ptr<Project> withScenes(int n) {
  auto p = std::make_shared<Project>();
  p->scenes = std::vector<Scene>(static_cast<std::size_t>(n));
  return p;
}

Scene scene(std::string id, double dur, bool hold = false) {
  Scene s;
  s.id = s.name = std::move(id);
  s.duration = dur;
  s.hold = hold;
  return s;
}

Assign fx(std::string id, double speed = 1, double inten = 1) {
  Assign a;
  a.type = "fx";
  a.id = std::move(id);
  a.speed = speed;
  a.inten = inten;
  return a;
}

Assign picture(std::string url, std::string fit = "") {
  Assign a;
  a.type = "media";
  a.id = "pic";
  a.src = MediaSrc{"image", std::move(url), ""};
  a.fit = std::move(fit);
  return a;
}

// A painter that fills the frame with one blue value per scene id, records every call and can make each
// paint take work time on the fake clock.
struct Painted {
  std::string id;
  double t = 0;
  std::map<std::string, Assign> assign;
};

class PlayerFixture : public ::testing::Test {
 protected:
  FakeClock clock;
  std::vector<Painted> paints;
  std::map<std::string, std::uint8_t> colour{{"a", 40}, {"b", 120}, {"c", 200}};
  Clock::Duration work = 1ms;

  void SetUp() override {
    takeLogLines();
    setScenePainter([this](Renderer&, const Scene& sc, Frame& f, std::chrono::system_clock::time_point, double t,
                           double) {
      paints.push_back({sc.id, t, sc.assign.value_or(std::map<std::string, Assign>{})});
      const std::uint8_t b = colour.contains(sc.id) ? colour[sc.id] : 90;
      for (std::size_t i = 0; i < f.Pix.size(); i += 4) f.Pix[i] = b;
      clock.advance(work);
    });
  }
  void TearDown() override {
    setScenePainter(nullptr);
    setPlayerServices({});
    patternShowing = false;
    audioOn = false;
    audioBeatAt = 0;
  }

  std::shared_ptr<Player> play(std::vector<Scene> scenes, bool autoOn = true, double crossfade = 0) {
    auto p = std::make_shared<Project>();
    p->map.projRes = {100, 50};
    p->scenes = std::move(scenes);
    p->playlist.auto_ = autoOn;
    p->playlist.crossfade = crossfade;
    return newPlayer(p, "", &clock);
  }
  // Renders one frame and returns its first blue byte.
  std::uint8_t frame(Player& pl) { return pl.Render().Pix.at(0); }
};

TEST(Player, SelectWrapsAtEitherEnd) {
  auto pl = newPlayer(withScenes(3), "/content");
  struct Case {
    std::int64_t select;
    std::size_t want;
  } cases[] = {{0, 0}, {2, 2}, {3, 0}, {4, 1}, {-1, 2}, {-4, 2}};
  for (const Case& c : cases) {
    pl->Select(c.select);
    EXPECT_EQ(pl->State().index, c.want) << c.select;
  }
  auto empty = newPlayer(withScenes(0), "");
  empty->Select(5);
  EXPECT_EQ(empty->State().index, 0u);
}

TEST(Player, NewPlayerIsPausedWhileACalibrationRuns) {
  setCalibrationRunningProbe([] { return true; });
  auto during = newPlayer(withScenes(1), "");
  during->ResumeShow();
  during->SetPaused(false);
  setCalibrationRunningProbe(nullptr);
  auto after = newPlayer(withScenes(1), "");
  EXPECT_TRUE(during->State().paused);
  EXPECT_TRUE(during->calibrationPaused);
  EXPECT_FALSE(after->State().paused);
}

TEST(Player, SetProjectStartsAtTheFirstSceneWithANewRenderer) {
  auto pl = newPlayer(withScenes(3), "/a");
  pl->Select(2);
  const auto gen = pl->playGen;
  pl->SetProject(withScenes(2), "/b");
  EXPECT_EQ(pl->State().index, 0u);
  EXPECT_EQ(pl->R->ContentDir(), "/b");
  EXPECT_GT(pl->playGen, gen);
}

TEST(Player, DeactivationSwitchesTheLiveMapAndInvalidatesPlans) {
  auto p = withScenes(1);
  p->map.mode = "camera";
  p->map.pairs = std::vector<Pair>(4);
  p->map.local = true;
  auto pl = newPlayer(p, "");
  const auto before = pl->R->planGeneration();
  {
    std::lock_guard lk(pl->mu);
    deactivateMappingInMemory(*pl);
  }
  EXPECT_EQ(p->map.mode, "identity");
  EXPECT_FALSE(p->map.pairs.has_value());
  EXPECT_FALSE(p->map.local);
  EXPECT_GT(pl->R->planGeneration(), before);
}

TEST_F(PlayerFixture, PlaylistCrossfadesLoopsTwiceThenBlacksOut) {
  work = 0ms;
  auto pl = play({scene("a", 2), scene("b", 2), scene("c", 2)}, true, 1);
  pl->P->playlist.loop_n = 2;
  std::vector<std::size_t> order;
  std::map<int, std::uint8_t> blue;  // by quarter second
  for (int q = 0; q <= 36; ++q) {
    const std::uint8_t b = frame(*pl);
    blue[q] = b;
    const PlayerState st = pl->State();
    if (!st.blackout && (order.empty() || order.back() != st.index)) order.push_back(st.index);
    if (q == 6) {
      // At 1.5 s the outgoing scene a is half-way into b, which was painted at its own time 0.5 s.
      ASSERT_GE(paints.size(), 2u);
      EXPECT_EQ(paints.back().id, "b");
      EXPECT_DOUBLE_EQ(paints.back().t, 0.5);
    }
    clock.advance(250ms);
  }
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 0, 1, 2}));
  // Transition progress read from the pixels: a (40) into b (120), then b into c (200).
  struct Case {
    int quarter;
    int want;
  } cases[] = {{2, 40}, {4, 40}, {5, 60}, {6, 80}, {7, 100}, {8, 120}, {10, 160}, {11, 180}, {12, 200}};
  for (const Case& c : cases) EXPECT_NEAR(blue[c.quarter], c.want, 1) << c.quarter;
  // The advance that reaches the first scene for the second time (at 7 s) ends the show.
  EXPECT_NE(blue[27], 0);
  for (int q = 28; q <= 36; ++q) EXPECT_EQ(blue[q], 0) << q;
  EXPECT_TRUE(pl->State().blackout);
  const auto lines = takeLogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Playlist: 2 loops done - lights out (auto-blackout)."), 1)
      << ::testing::PrintToString(lines);
}

TEST_F(PlayerFixture, AutoAdvanceHoldsForPinsPausesAndSingleScenes) {
  struct Case {
    const char* name;
    std::function<void(Player&)> setup;
    std::size_t wantIndex;
  } cases[] = {
      {"advances", [](Player&) {}, 1},
      {"auto off", [](Player& p) { p.P->playlist.auto_ = false; }, 0},
      {"user pin", [](Player& p) { p.Next(0, true); }, 0},
      {"paused", [](Player& p) { p.SetPaused(true); }, 0},
      {"single scene", [](Player& p) { p.P->scenes->resize(1); }, 0},
      {"skipped middle", [](Player& p) { (*p.P->scenes)[1].skip = true; }, 2},
      {"hold switched on while playing pins", [](Player& p) { (*p.P->scenes)[0].hold = true; }, 0},
  };
  for (const Case& c : cases) {
    auto pl = play({scene("a", 2), scene("b", 2), scene("c", 2)});
    c.setup(*pl);
    clock.advance(2500ms);
    frame(*pl);
    EXPECT_EQ(pl->State().index, c.wantIndex) << c.name;
  }
  // A single scene played once ends in blackout when its time is up.
  auto once = play({scene("a", 2)});
  once->Once = true;
  clock.advance(2s);
  EXPECT_EQ(frame(*once), 0);
  EXPECT_TRUE(once->OnceDone);
  EXPECT_TRUE(once->State().blackout);
}

TEST_F(PlayerFixture, HoldCuesToggleAutoAndGo) {
  auto pl = play({scene("a", 2, true), scene("b", 2, true), scene("c", 2)});
  EXPECT_TRUE(pl->State().pinned);  // the first scene holds on entry
  EXPECT_TRUE(pl->pinnedByCue);
  EXPECT_EQ(pl->ToggleAuto(), kHoldReleasedMsg);
  clock.advance(2s);
  frame(*pl);  // released: not pinned again by its cue, and b holds on entry
  EXPECT_EQ(pl->State().index, 1u);
  EXPECT_TRUE(pl->State().pinned);
  EXPECT_TRUE(pl->Go());
  EXPECT_EQ(pl->State().index, 2u);
  EXPECT_FALSE(pl->State().pinned);
  EXPECT_FALSE(pl->Go());  // not pinned: nothing happens
  EXPECT_EQ(pl->State().index, 2u);

  // Three toggles from auto on and unpinned.
  const std::vector<std::string> want{kAutoOffMsg, kAutoOnMsg, kAutoOffMsg};
  for (const std::string& w : want) EXPECT_EQ(pl->ToggleAuto(), w);
  EXPECT_FALSE(pl->P->playlist.auto_);
  EXPECT_TRUE(pl->State().pinned);

  // A manual step moves a pinned scene and pins it as the user's; a blacked-out player ignores Go.
  pl->Next(1, true);
  EXPECT_EQ(pl->State().index, 0u);
  EXPECT_FALSE(pl->pinnedByCue);
  pl->Next(1, false);
  EXPECT_EQ(pl->State().index, 0u);
  pl->SetBlackout(true);
  EXPECT_FALSE(pl->Go());
  EXPECT_TRUE(pl->Play());
  EXPECT_FALSE(pl->State().blackout);
  EXPECT_TRUE(pl->P->playlist.auto_);
}

TEST_F(PlayerFixture, PauseKeepsTheSceneTime) {
  auto pl = play({scene("a", 60), scene("b", 60)});
  clock.advance(12500ms);
  pl->SetPaused(true);
  clock.advance(60s);
  EXPECT_DOUBLE_EQ(pl->SceneTiming().elapsed, 12.5);
  pl->SetPaused(false);
  clock.advance(500ms);
  const SceneTimes st = pl->SceneTiming();
  EXPECT_DOUBLE_EQ(st.elapsed, 13);
  EXPECT_DOUBLE_EQ(st.remaining, 47);
  pl->Select(1);  // a new scene starts at 0
  EXPECT_DOUBLE_EQ(pl->SceneTiming().elapsed, 0);
}

TEST(PlayerOrder, ShuffleNeverRepeatsOrPicksSkippedAndIsSeeded) {
  auto make = [] {
    auto p = withScenes(5);
    p->playlist.shuffle = true;
    (*p->scenes)[3].skip = true;
    auto pl = newPlayer(p, "");
    pl->shSeed = 42;
    return pl;
  };
  auto a = make(), b = make();
  std::int64_t cur = 0;
  for (int i = 0; i < 50; ++i) {
    const std::int64_t next = a->pickNext(cur);
    EXPECT_NE(next, cur);
    EXPECT_NE(next, 3);
    EXPECT_EQ(b->pickNext(cur), next);
    cur = next;
  }
  // With every scene skipped, the current one repeats.
  std::vector<Scene> skipped(3);
  for (Scene& s : skipped) s.skip = true;
  EXPECT_EQ(nextEnabledIn(skipped, 1), 1);
}

TEST(PlayerOrder, BeatHoldAt120Bpm) {
  struct Case {
    bool listening;
    std::int64_t perScene, beatsEvery;
    double bpm, ago;
    bool wait;
  } cases[] = {
      {true, 0, 0, 120, 0.3, true},   {true, 0, 0, 120, 0.1, false}, {true, 0, 0, 120, 0.7, false},
      {false, 0, 0, 120, 0.3, false}, {true, 4, 0, 120, 0.3, false}, {true, 0, 2, 120, 0.3, false},
      {true, 0, 0, 0, 0.3, false},    {true, 0, 0, 300, 0.3, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(beatHoldQ(c.listening, c.perScene, c.beatsEvery, c.bpm, c.ago), c.wait)
        << c.listening << " " << c.perScene << " " << c.beatsEvery << " " << c.bpm << " " << c.ago;
  }
}

TEST_F(PlayerFixture, DueChangeWaitsForTheBeat) {
  PlayerServices svc;
  svc.currentBPM = [] { return 120.0; };
  setPlayerServices(svc);
  audioOn = true;
  auto pl = play({scene("a", 2), scene("b", 2)});
  clock.advance(2s);
  auto beatAgo = [&](Clock::Duration d) {
    audioBeatAt = std::chrono::duration_cast<std::chrono::nanoseconds>((clock.wallNow() - d).time_since_epoch()).count();
  };
  beatAgo(300ms);
  frame(*pl);
  EXPECT_EQ(pl->State().index, 0u);
  beatAgo(100ms);
  frame(*pl);
  EXPECT_EQ(pl->State().index, 1u);
}

TEST_F(PlayerFixture, StaticSceneIsPaintedOnceUntilAnEdit) {
  Scene s = scene("a", 600);
  s.assign = std::map<std::string, Assign>{{"s1", picture("wall.png", "cover")}};
  auto pl = play({s});
  frame(*pl);
  pl->R->waitRebuildsForTesting();
  for (int i = 0; i < 5; ++i) {
    clock.advance(16ms);
    EXPECT_EQ(frame(*pl), 40);
  }
  EXPECT_EQ(paints.size(), 1u);
  {
    std::lock_guard lk(pl->mu);
    pl->P->notes = "edited";
    pl->projectEditedLocked();
  }
  frame(*pl);
  EXPECT_EQ(paints.size(), 2u);
  // Brightness automation in the output switches the cache off.
  {
    std::lock_guard lk(pl->mu);
    pl->P->output.brightauto = BrightAuto{"evening", 60, 0};
    pl->projectEditedLocked();
  }
  frame(*pl);
  frame(*pl);
  EXPECT_EQ(paints.size(), 4u);
}

TEST(SceneRules, StaticScenesAndDimming) {
  auto with = [](Assign a, double fadeIn = 0) {
    Scene s;
    s.fade_in = fadeIn;
    s.assign = std::map<std::string, Assign>{{"s", std::move(a)}};
    return s;
  };
  struct Case {
    const char* name;
    Scene s;
    bool want;
  } cases[] = {
      {"still picture, cover", with(picture("a.png", "cover")), true},
      {"faded in", with(picture("a.png", "cover"), 0.5), false},
      {"video name in capitals", with(picture("clip.MP4")), false},
      {"frame sequence", with(picture("run.Frames")), false},
      {"empty fit", with(picture("a.png")), true},
      {"beatloop fit", with(picture("a.png", "beatloop")), false},
      {"effect", with(fx("m-wave")), false},
      {"no assignments", Scene{}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(sceneStatic(c.s), c.want) << c.name;

  Frame f = newFrame(1, 1);
  f.Pix = {200, 100, 7, 255};
  dimApply(&f, 0.5);
  EXPECT_EQ(f.Pix, (std::vector<std::uint8_t>{100, 50, 3, 255}));
  f.Pix = {200, 100, 7, 255};
  dimApply(&f, 1.5);
  EXPECT_EQ(f.Pix, (std::vector<std::uint8_t>{255, 150, 10, 255}));
}

TEST(RenderScale, FrameSizesAtEveryStep) {
  auto p = withScenes(0);
  p->map.projRes = {1920, 1080};
  auto pl = newPlayer(p, "");
  const std::pair<std::int64_t, std::int64_t> want[] = {{1920, 1080}, {1632, 918}, {1344, 756}, {1056, 594}};
  for (std::int64_t i = 0; i < 4; ++i) {
    pl->stepIdx = i;
    EXPECT_EQ(pl->frameSize(), want[i]) << i;
    patternShowing = true;
    EXPECT_EQ(pl->frameSize(), want[0]) << i;
    patternShowing = false;
  }
  p->map.projRes = {0, 0};
  EXPECT_EQ(pl->frameSize(), (std::pair<std::int64_t, std::int64_t>{64, 36}));
  p->map.projRes = {20000, 9000};
  EXPECT_EQ(pl->frameSize(), (std::pair<std::int64_t, std::int64_t>{kMaxFrameW, kMaxFrameH}));
}

TEST_F(PlayerFixture, SlowFramesStepTheScaleDownAndAPatternForcesFullSize) {
  Scene s = scene("a", 600);
  s.assign = std::map<std::string, Assign>{{"s1", fx("m-wave")}};
  auto pl = play({s});
  work = 20ms;
  // Seven slow frames and a fast one change nothing.
  for (int i = 0; i < 7; ++i) frame(*pl);
  work = 5ms;
  frame(*pl);
  EXPECT_EQ(pl->stepIdx, 0);
  EXPECT_EQ(pl->slow, 0);
  work = 20ms;
  for (int i = 0; i < 7; ++i) frame(*pl);
  EXPECT_EQ(pl->stepIdx, 0);
  EXPECT_TRUE(takeLogLines().empty());
  Frame f = pl->Render();
  EXPECT_EQ(pl->stepIdx, 1);
  EXPECT_EQ(f.W, 100);  // the frame that triggered the change keeps its size
  const auto lines = takeLogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "Render size now 85%; scene \"a\", work 20.0ms, moving average 19.5ms, output 100x50. Work time is "
            "not delivered FPS.");
  EXPECT_EQ(pl->Render().W, 85);
  EXPECT_DOUBLE_EQ(pl->R->scale.load(), 0.85);

  // A calibration pattern: full size, evidence cleared every frame, step left alone.
  patternShowing = true;
  for (int i = 0; i < 10; ++i) {
    Frame full = pl->Render();
    EXPECT_EQ(full.W, 100);
    EXPECT_EQ(full.H, 50);
  }
  EXPECT_EQ(pl->stepIdx, 1);
  EXPECT_EQ(pl->slow, 0);
  patternShowing = false;

  // With the size locked nothing is measured.
  pl->Fixed = true;
  for (int i = 0; i < 10; ++i) frame(*pl);
  EXPECT_EQ(pl->stepIdx, 1);
}

TEST_F(PlayerFixture, SafeModeTamesACopyAndLeavesTheProjectAlone) {
  Scene s = scene("a", 600);
  s.assign = std::map<std::string, Assign>{{"s1", fx("m-wave", 3, 2)}};
  auto pl = play({s});
  pl->safeMode = true;
  const std::string saved = encodeProject(*pl->P).value();
  frame(*pl);
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_DOUBLE_EQ(paints[0].assign.at("s1").speed, 1.2);
  EXPECT_DOUBLE_EQ(paints[0].assign.at("s1").inten, 1);
  EXPECT_EQ(encodeProject(*pl->P).value(), saved);
}

TEST_F(PlayerFixture, FocusHighlightReplacesTheScene) {
  auto pl = play({scene("a", 600)});
  Surface sf;
  sf.id = "wall";
  sf.poly = std::vector<Point>{{0.1, 0.1}, {0.5, 0.1}, {0.5, 0.5}, {0.1, 0.5}};
  pl->P->map.mode = "identity";
  pl->P->surfaces = std::vector<Surface>{sf};
  pl->R->SetFocus("wall");
  Frame f = pl->Render();
  EXPECT_TRUE(paints.empty());
  const std::size_t inside = 4 * (20 * 100 + 30);
  EXPECT_EQ(f.Pix[inside], 255);
  EXPECT_EQ(f.Pix[inside + 3], 255);
  EXPECT_EQ(f.Pix[0], 0);
  Frame none = newFrame(100, 50);
  none.Pix[0] = 9;
  EXPECT_FALSE(renderFocusWhite(*pl->R, none, "missing"));
  EXPECT_EQ(none.Pix[0], 0);
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

TEST(Player, SetProjectKeepsUserPinsAndEndsCuePins) {
  auto project = [](bool firstHolds) {
    auto p = withScenes(2);
    p->playlist.auto_ = true;
    (*p->scenes)[0].hold = firstHolds;
    return p;
  };
  struct Case {
    const char* name;
    bool userPin, cuePin, newFirstHolds;
    bool wantPinned, wantByCue;
  } cases[] = {
      {"user pin stays", true, false, false, true, false},
      {"cue pin ends", false, true, false, false, false},
      {"holding first scene pins as a cue", false, false, true, true, true},
  };
  for (const Case& c : cases) {
    auto pl = newPlayer(project(false), "");
    pl->pinned = c.userPin || c.cuePin;
    pl->pinnedByCue = c.cuePin;
    pl->SetProject(project(c.newFirstHolds), "");
    EXPECT_EQ(pl->pinned, c.wantPinned) << c.name;
    EXPECT_EQ(pl->pinnedByCue, c.wantByCue) << c.name;
  }
}

TEST(Player, ResumeSceneSkipsSkippedScenes) {
  std::vector<Scene> scenes(3);
  scenes[0].id = "a";
  scenes[1].id = "b";
  scenes[2].id = "c";
  scenes[0].skip = true;
  EXPECT_EQ(pickResumeScene(scenes, "c"), std::make_tuple(std::size_t{2}, true, true));
  EXPECT_EQ(pickResumeScene(scenes, "a"), std::make_tuple(std::size_t{1}, false, true));
  for (Scene& s : scenes) s.skip = true;
  EXPECT_EQ(pickResumeScene(scenes, "b"), std::make_tuple(std::size_t{0}, false, false));
}

TEST_F(PlayerFixture, SpecialFramesRetiredMapNoScenesAndPreviews) {
  // A map with retired car-scan data shows black whatever plays.
  auto retired = play({scene("a", 2)});
  retired->P->map.car_scan.text = "{\"x\":1}";
  EXPECT_EQ(frame(*retired), 0);
  EXPECT_TRUE(paints.empty());

  // No scenes and no preview: black. With a running preview the transient scene plays and never advances.
  auto empty = play({});
  EXPECT_EQ(frame(*empty), 0);
  empty->R->SetScenePreviewLeased("browser", {{"wall", fx("m-wave")}});
  clock.advance(100000s);
  EXPECT_EQ(frame(*empty), 90);
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_EQ(paints[0].id, "transient-preview");
}

TEST_F(PlayerFixture, PhysicsOnlyTransitionsDip) {
  Scene a = scene("a", 4), b = scene("b", 4);
  a.trans = "wipe";
  a.assign = std::map<std::string, Assign>{{"s", fx("phys:sand")}};
  b.assign = std::map<std::string, Assign>{{"s", fx("phys:rain")}};
  auto pl = play({a, b}, true, 2);
  clock.advance(2500ms);  // k = 0.25: the outgoing scene dims, the incoming one is not painted
  EXPECT_EQ(frame(*pl), 20);
  EXPECT_EQ(paints.size(), 1u);
  clock.advance(1000ms);  // k = 0.75: the incoming scene comes up from black
  EXPECT_EQ(frame(*pl), 60);
  EXPECT_EQ(paints.back().id, "b");
}

TEST_F(PlayerFixture, FramesEarlyInATransitionAreNotEvidence) {
  Scene a = scene("a", 10), b = scene("b", 10);
  a.assign = b.assign = std::map<std::string, Assign>{{"s", fx("m-wave")}};
  auto pl = play({a, b}, true, 4);
  clock.advance(6500ms);  // the incoming scene is at 0.5 s
  work = 20ms;
  for (int i = 0; i < 10; ++i) frame(*pl);
  EXPECT_EQ(pl->stepIdx, 0);
  EXPECT_EQ(pl->slow, 0);
}

}  // namespace
}  // namespace lw
