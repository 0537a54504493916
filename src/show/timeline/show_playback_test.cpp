// The show's playback through the real player on a fake clock: hand-overs of every kind, passes of the
// running order, the show start, the preview and the nightly run.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/data_dir.h"
#include "media/picture_codec.h"
#include "render/player.h"
#include "render/scene_paint.h"
#include "show/automation/nightly_run.h"
#include "show/timeline/show_start.h"
#include "show/timeline/timelapse.h"
#include "show/timeline/transitions.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

Scene scene(std::string id, double dur) {
  Scene s;
  s.id = s.name = std::move(id);
  s.duration = dur;
  return s;
}

// Paints each scene as its own pattern, which depends on the pixel position, so that a sliding or growing
// hand-over differs from a fade.
class ShowPlayback : public ::testing::Test {
 protected:
  FakeClock clock;
  std::vector<std::string> painted;

  // Scene "a" is a warm horizontal ramp, every other scene cool vertical stripes over a vertical ramp.
  static void paint(const std::string& id, Frame& f) {
    const bool warm = id == "a";
    for (std::int64_t y = 0; y < f.H; ++y) {
      for (std::int64_t x = 0; x < f.W; ++x) {
        const auto o = static_cast<std::size_t>(4 * (y * f.W + x));
        const auto sx = static_cast<std::uint8_t>(x * 240 / std::max<std::int64_t>(f.W, 1));
        const auto sy = static_cast<std::uint8_t>(y * 240 / std::max<std::int64_t>(f.H, 1));
        f.Pix[o] = warm ? sx / 4 : 220;
        f.Pix[o + 1] = warm ? 60 : sy;
        f.Pix[o + 2] = warm ? 200 : static_cast<std::uint8_t>((x / 60) % 2 ? 90 : 20);
      }
    }
  }
  void SetUp() override {
    setScenePainter([this](Renderer&, const Scene& sc, Frame& f, std::chrono::system_clock::time_point, double,
                           double) {
      painted.push_back(sc.id);
      paint(sc.id, f);
    });
  }
  void TearDown() override { setScenePainter(nullptr); }

  std::shared_ptr<Player> play(std::vector<Scene> scenes, std::int64_t w = 100, std::int64_t h = 50) {
    auto p = std::make_shared<Project>();
    p->map.projRes = {w, h};
    p->scenes = std::move(scenes);
    p->playlist.auto_ = true;
    return newPlayer(p, "", &clock);
  }
  static Frame painting(const std::string& id, std::int64_t w, std::int64_t h) {
    Frame f = newFrame(w, h);
    paint(id, f);
    return f;
  }
};

bool sameBGR(const Frame& a, const Frame& b) {
  if (a.Pix.size() != b.Pix.size()) return false;
  for (std::size_t i = 0; i < a.Pix.size(); ++i) {
    if (i % 4 != 3 && a.Pix[i] != b.Pix[i]) return false;
  }
  return true;
}

// Five frames side by side at an eighth of their size.
void writeStrip(const std::vector<Frame>& frames, const std::filesystem::path& path) {
  const std::int64_t w = frames[0].W / 8, h = frames[0].H / 8;
  Frame strip = newFrame(w * static_cast<std::int64_t>(frames.size()), h);
  for (std::size_t k = 0; k < frames.size(); ++k) {
    for (std::int64_t y = 0; y < h; ++y) {
      for (std::int64_t x = 0; x < w; ++x) {
        const auto from = static_cast<std::size_t>(4 * (8 * y * frames[k].W + 8 * x));
        const auto to = static_cast<std::size_t>(4 * (y * strip.W + static_cast<std::int64_t>(k) * w + x));
        std::copy_n(frames[k].Pix.begin() + static_cast<std::ptrdiff_t>(from), 4, strip.Pix.begin() + static_cast<std::ptrdiff_t>(to));
      }
    }
  }
  auto png = encodePNG(framePicture(strip));
  ASSERT_TRUE(png);
  std::filesystem::create_directories(path.parent_path());
  testing::writeFile(path, *png);
}

TEST_F(ShowPlayback, EveryKindHandsOverFromTheOutgoingToExactlyTheIncomingFrame) {
  const Frame a = painting("a", 1920, 1080), b = painting("b", 1920, 1080);
  for (const TimelineChoice& kind : transChoices) {
    Scene first = scene("a", 10), second = scene("b", 10);
    first.trans = std::string(kind.value);
    first.trans_dur = 2;
    auto pl = play({first, second}, 1920, 1080);
    std::vector<Frame> strip;
    clock.advance(8s);  // p = 0: the hand-over has not begun
    strip.push_back(pl->Render());
    EXPECT_TRUE(sameBGR(strip.back(), a)) << kind.value;
    for (int q = 1; q <= 3; ++q) {
      clock.advance(500ms);
      strip.push_back(pl->Render());
    }
    Frame half = a;  // p = 0.5 is the blend of the two pictures
    compositeTrans(half.Pix.data(), b.Pix.data(), 1920, 1080, 0.5, kind.value);
    EXPECT_TRUE(sameBGR(strip[2], half)) << kind.value;
    clock.advance(500ms);  // p = 1: the incoming scene has taken over
    strip.push_back(pl->Render());
    EXPECT_TRUE(sameBGR(strip.back(), b)) << kind.value;
    EXPECT_EQ(pl->State().index, 1u);
    writeStrip(strip, executableDir() / "screenshots" / "transitions" / (std::string(kind.value) + ".png"));
  }
}

TEST_F(ShowPlayback, TwoLoopsBlackOutAfterExactlyTwoPasses) {
  for (bool shuffle : {false, true}) {
    std::vector<Scene> scenes;
    for (int i = 0; i < 10; ++i) scenes.push_back(scene(std::string(1, char('a' + i)), 5));
    auto pl = play(scenes);
    pl->P->playlist.loop_n = 2;
    pl->P->playlist.shuffle = shuffle;
    std::map<std::string, int> starts;
    std::string last;
    int frames = 0;
    while (!pl->State().blackout && frames < 1000) {
      painted.clear();
      pl->Render();
      if (!painted.empty() && painted.back() != last) ++starts[last = painted.back()];
      clock.advance(1s);
      ++frames;
    }
    ASSERT_TRUE(pl->State().blackout) << shuffle;
    int total = 0;
    for (const auto& [id, n] : starts) {
      EXPECT_GE(n, 2) << (shuffle ? "shuffled " : "") << id;  // every scene played in both passes
      total += n;
    }
    if (!shuffle) EXPECT_EQ(total, 20);
    EXPECT_EQ(starts.size(), 10u);
  }
}

TEST_F(ShowPlayback, StartFallsBackToTheFirstEnabledScene) {
  testing::LogCapture cap;
  std::vector<Scene> scenes{scene("a", 5), scene("b", 5), scene("c", 5)};
  scenes[0].skip = scenes[1].skip = true;
  auto pl = play(scenes);
  pl->SetBlackout(true);
  pl->SetPaused(true);
  pl->P->playlist.auto_ = false;
  startShowAt(*pl, 1);
  EXPECT_EQ(pl->State().index, 2u);
  EXPECT_FALSE(pl->State().blackout);
  EXPECT_TRUE(showRunning(pl.get()));
  startShowAt(*pl, 2);
  pl->SetBlackout(true);
  EXPECT_TRUE(showRunning(pl.get()));  // a blacked-out show still runs
  for (Scene& s : *pl->P->scenes) s.skip = true;
  startShow(*pl);
  EXPECT_EQ(pl->State().index, 0u);
  EXPECT_FALSE(showRunning(nullptr));
  const std::string log = cap.text();
  EXPECT_NE(log.find("Show started from scene 3."), std::string::npos);
  EXPECT_NE(log.find("Show resumed from the scene the show window last closed on (scene 3)."), std::string::npos);
  EXPECT_NE(log.find("Show started from scene 1."), std::string::npos);
}

TEST_F(ShowPlayback, PreviewPlaysFiveSecondsASceneAndEndsHeld) {
  testing::LogCapture cap;
  auto pl = play({scene("a", 30), scene("b", 30), scene("c", 30)});
  ShowPreview pv;
  ASSERT_TRUE(startPreview(*pl, pv));
  std::vector<std::string> seen;
  for (int i = 0; i < 20 && pv.on; ++i) {
    painted.clear();
    pl->Render();
    if (!painted.empty() && (seen.empty() || seen.back() != painted.back())) seen.push_back(painted.back());
    onceTick(*pl, pv);
    clock.advance(1s);
  }
  EXPECT_FALSE(pv.on);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
  const PlayerState st = pl->State();
  EXPECT_EQ(st.index, 0u);
  EXPECT_TRUE(st.pinned);
  EXPECT_FALSE(st.blackout);
  EXPECT_EQ(pl->PreviewSec, 0);
  EXPECT_FALSE(pl->Once);
  const std::string log = cap.text();
  EXPECT_EQ(testing::countOf(log, "Preview finished. The real show was not changed."), 1);
  EXPECT_EQ(testing::countOf(log, "Run-once show finished"), 0);
  previewEnd(*pl, pv);  // none running: nothing
  EXPECT_EQ(testing::countOf(cap.text(), "Preview finished."), 1);
}

TEST_F(ShowPlayback, NightlyRunAcrossMidnight) {
  testing::LogCapture cap;
  auto pl = play({scene("a", 30), scene("b", 30)});
  pl->SetBlackout(true);
  nativeSettings s;
  s.NightOn = true;
  s.NightStart = "22:00";
  s.NightStop = "02:00";
  NightRun run;
  int opened = 0;
  auto tick = [&](int d, int h, int m) { run.tick(s, pl.get(), LocalTime{2026, 10, d, h, m}, [&] { ++opened; }); };
  tick(24, 23, 10);  // started inside the window: the first tick starts the show
  EXPECT_FALSE(pl->State().blackout);
  EXPECT_EQ(opened, 1);
  tick(25, 1, 59);
  EXPECT_FALSE(pl->State().blackout);
  tick(25, 2, 0);
  EXPECT_TRUE(pl->State().blackout);
  tick(25, 21, 59);
  EXPECT_TRUE(pl->State().blackout);
  tick(25, 22, 0);
  EXPECT_FALSE(pl->State().blackout);
  EXPECT_EQ(opened, 2);
  const std::string log = cap.text();
  EXPECT_EQ(testing::countOf(log, "Nightly run: it is 22:00-02:00, starting the show."), 2);
  EXPECT_EQ(testing::countOf(log, "Nightly run: 02:00 reached, lights off. The show starts again at 22:00."), 1);
}

TEST(NightWindow, TimesAndWindows) {
  struct {
    const char *start, *stop;
    int h, m;
    bool in;
  } cases[] = {{"22:00", "02:00", 23, 30, true}, {"22:00", "02:00", 1, 59, true},  {"22:00", "02:00", 2, 0, false},
               {"22:00", "02:00", 21, 59, false}, {"18:00", "18:00", 18, 0, false}, {"18:00", "22:00", 18, 0, true},
               {"18:00", "22:00", 22, 0, false}, {"24:00", "02:00", 23, 0, false},  {"18:00x", "22:00", 19, 0, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(inNightWindow(LocalTime{2026, 1, 1, c.h, c.m}, c.start, c.stop), c.in) << c.start << "-" << c.stop << " "
                                                                                     << c.h << ":" << c.m;
  }
  nativeSettings s;
  s.NightStart = "25:00";
  s.NightStop = "23:00";
  EXPECT_EQ(nightTimes(s), (std::pair<std::string, std::string>{"18:00", "23:00"}));
  EXPECT_EQ(idxOf({"17:00", "17:30", "18:00"}, "18:15", 2), 2);
  EXPECT_EQ(idxOf({"17:00", "17:30", "18:00"}, "17:30", 2), 1);
}

TEST(NightWindow, NoScenesIsNotedOnceAndAShowDesignedLaterStillStarts) {
  testing::LogCapture cap;
  auto p = std::make_shared<Project>();
  auto pl = newPlayer(p, "");
  nativeSettings s;
  NightRun run;
  run.setNight(s, true);
  EXPECT_EQ(s.NightStart, "18:00");
  for (int m = 0; m < 3; ++m) run.tick(s, pl.get(), LocalTime{2026, 1, 1, 19, m}, nullptr);
  {
    std::lock_guard lk(pl->mu);
    p->scenes = std::vector<Scene>{scene("a", 5)};
  }
  run.tick(s, pl.get(), LocalTime{2026, 1, 1, 19, 5}, nullptr);
  const std::string log = cap.text();
  EXPECT_EQ(testing::countOf(log, "Nightly run: no scenes yet. Design a show first."), 1);
  EXPECT_EQ(testing::countOf(log, "Nightly run: it is 18:00-22:00, starting the show."), 1);
}

}  // namespace
}  // namespace lw
