#include "render/scene_paint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>

#include "base/format.h"
#include "base/row_dispatch.h"
#include "effects/builtin/modern_chain.h"
#include "render/frame.h"
#include "media/picture_decode.h"
#include "render/output_cube.h"
#include "render/plan.h"
#include "render/player.h"
#include "render/renderer.h"
#include "media/video/video_source.h"
#include "testing/log_lines.h"
#include "testing/png_write.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

constexpr std::int64_t kW = 160, kH = 90;

std::uint64_t hashOf(const std::vector<std::uint8_t>& b) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t c : b) h = (h ^ c) * 1099511628211ull;
  return h;
}

Surface surface(const std::string& id, const std::string& cls, double x0, double y0, double x1, double y1) {
  Surface s;
  s.id = s.name = id;
  s.cls = cls;
  s.poly = std::vector<Point>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return s;
}

Assign fx(const std::string& id) {
  Assign a;
  a.type = "fx";
  a.id = id;
  a.c1 = "#ffaa33";
  a.c2 = "#2040ff";
  return a;
}

Assign media(const std::string& url, const std::string& kind, const std::string& fit = "") {
  Assign a;
  a.type = "media";
  a.src = MediaSrc{kind, url, ""};
  a.fit = fit;
  return a;
}

// A video that shows a new solid colour on every request.
class CountingVideo final : public VidSrc {
 public:
  std::atomic<int> closed{0};
  VideoFrame frame() override {
    std::lock_guard lk(mu_);
    ++n_;
    auto p = std::make_shared<RGBAPicture>();
    p->w = 8, p->h = 4, p->stride = 32;
    p->pix.assign(128, 255);
    for (std::size_t i = 0; i < p->pix.size(); i += 4) p->pix[i] = static_cast<std::uint8_t>(40 * n_);
    return {p, n_};
  }
  VideoFrame frameAt(std::int64_t) override { return frame(); }
  void close() override { ++closed; }

 private:
  std::mutex mu_;
  std::int64_t n_ = 0;
};

// A wall with an effect, a window with a picture and an occluder in front of the wall.
class SceneFixture : public ::testing::Test {
 protected:
  testing::TempDir tmp;
  std::shared_ptr<Project> proj = std::make_shared<Project>();
  Scene sc;

  void SetUp() override {
    modernRegister();
    testing::takeLogLines();
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) rgba.insert(rgba.end(), {std::uint8_t(x * 8), std::uint8_t(y * 16), 90, 255});
    testing::writeRgba8Png(tmp / "content" / "pic.png", 32, 16, rgba);
    proj->map.mode = "identity";
    proj->map.projRes = {kW, kH};
    proj->output.brightness = proj->output.gamma = 1;
    Surface occ = surface("occ", "picture", 0.1, 0.3, 0.35, 0.8);
    occ.occluder = true;
    proj->surfaces = std::vector<Surface>{surface("wall", "wall", 0, 0, 1, 0.7),
                                          surface("window", "window", 0.6, 0.1, 0.9, 0.5), occ};
    sc.id = "s1";
    sc.duration = 3;
    sc.fade_in = 1;
    sc.fade_out = 1;
    sc.ease = "linear";
    sc.assign = std::map<std::string, Assign>{
        {"wall", fx("m-tunnel")}, {"window", media("pic.png", "image")}, {"occ", fx("m-mirrorframe")}};
  }
  void TearDown() override { setScenePaintHooks({}); }

  std::shared_ptr<Renderer> renderer() {
    auto r = newRenderer(proj, tmp / "content");
    r->exportVirtual = true;
    return r;
  }
  Frame paint(Renderer& r, double t, const Scene* s = nullptr) {
    Frame f = newFrame(kW, kH);
    r.RenderScene(s ? *s : sc, f, std::chrono::system_clock::time_point{}, t, 1);
    return f;
  }
  // The bytes of frame pixel (x, y).
  static const std::uint8_t* px(const Frame& f, std::int64_t x, std::int64_t y) {
    return &f.Pix[static_cast<std::size_t>(4 * (y * f.W + x))];
  }
};

TEST_F(SceneFixture, NinetyOneFramesAreRepeatableAndFollowTheEnvelope) {
  auto a = renderer(), b = renderer();
  std::vector<std::uint64_t> hashes;
  bool sawTunnel = false;
  for (int i = 0; i <= 90; ++i) {
    const double t = i / 30.0;
    const Frame fa = paint(*a, t), fb = paint(*b, t);
    ASSERT_EQ(fa.Pix, fb.Pix) << i;
    hashes.push_back(hashOf(fa.Pix));
    // The occluder's frame effect never adds a label; a still picture adds none either.
    for (const std::string& l : fa.renderedFX) EXPECT_EQ(l, "m-tunnel") << i;
    sawTunnel = sawTunnel || !fa.renderedFX.empty();
    if (i == 0) {
      EXPECT_EQ(px(fa, 10, 5)[3], 255);  // the wall is painted
      EXPECT_NE(px(fa, 120, 30)[2], 0);  // the window shows its picture
    }
  }
  EXPECT_TRUE(sawTunnel);
  EXPECT_NE(hashes[30], hashes[45]);  // the effect moves
  EXPECT_EQ(px(paint(*a, 1.5), 10, 80)[3], 0);  // below every surface: never painted
}

TEST_F(SceneFixture, IntensityIsEnvelopedThenCapped) {
  auto capped = renderer();
  capped->MaxInten = 0.25;
  Scene half = sc;
  (*half.assign)["wall"].inten = 0.5;
  (*half.assign)["occ"].inten = 0.5;
  auto plain = renderer();
  // At 0.5 s the fade-in gives 0.5: 1 x 0.5 capped to 0.25 equals 0.5 x 0.5 uncapped.
  EXPECT_EQ(paint(*capped, 0.5).Pix, paint(*plain, 0.5, &half).Pix);
  // Without the end fade the last second is painted at full strength.
  auto noFade = renderer();
  noFade->noEndFade = true;
  const Frame end = paint(*plain, 2.99), endNoFade = paint(*noFade, 2.99);
  EXPECT_NE(end.Pix, endNoFade.Pix);
  // The envelope itself: halfway through the fade-in equals half the intensity without a fade.
  Scene noFadeIn = half;
  noFadeIn.fade_in = 0;
  EXPECT_EQ(paint(*plain, 0.5).Pix, paint(*plain, 0.5, &noFadeIn).Pix);
}

TEST_F(SceneFixture, SpeedZeroReverseAndNaN) {
  auto r = renderer();
  Scene s0 = sc, s1 = sc, rev = sc, neg = sc;
  (*s0.assign)["wall"].speed = 0;
  (*s1.assign)["wall"].speed = 1;
  (*rev.assign)["wall"].speed = 2;
  (*rev.assign)["wall"].reverse = true;
  (*neg.assign)["wall"].speed = -2;
  EXPECT_EQ(paint(*r, 1.2, &s0).Pix, paint(*r, 1.2, &s1).Pix);
  EXPECT_EQ(paint(*r, 1.2, &rev).Pix, paint(*r, 1.2, &neg).Pix);
  EXPECT_NE(paint(*r, 1.2, &rev).Pix, paint(*r, 1.2, &s1).Pix);
}

TEST_F(SceneFixture, BadNumbersInTheProjectPaintWithoutFault) {
  auto r = renderer();
  const double inf = std::numeric_limits<double>::infinity();
  for (double b : {std::nan(""), inf, -inf, 1e300, -1e300}) {
    SCOPED_TRACE(b);
    for (double Assign::*field : {&Assign::speed, &Assign::scale, &Assign::inten}) {
      Scene s = sc;
      (*s.assign)["wall"].*field = b;
      (*s.assign)["occ"].*field = b;
      paint(*r, 1.2, &s);
    }
    paint(*r, b);  // a clock that ran away
  }
  // A speed or scale that is not a number plays as if unset; an intensity that is not a number paints nothing.
  Scene nanSpeed = sc, nanScale = sc, nanInten = sc, dark = sc;
  (*nanSpeed.assign)["wall"].speed = std::nan("");
  (*nanScale.assign)["wall"].scale = std::nan("");
  (*nanInten.assign)["wall"].inten = std::nan("");
  (*dark.assign)["wall"].inten = 1e-300;
  EXPECT_EQ(paint(*r, 1.2, &nanSpeed).Pix, paint(*r, 1.2).Pix);
  EXPECT_EQ(paint(*r, 1.2, &nanScale).Pix, paint(*r, 1.2).Pix);
  EXPECT_EQ(paint(*r, 1.2, &nanInten).Pix, paint(*r, 1.2, &dark).Pix);
}

TEST_F(SceneFixture, RetiredMapGivesAnAllZeroFrame) {
  proj->map.car_scan.text = "{\"old\": 1}";
  auto r = renderer();
  Frame f = newFrame(kW, kH);
  std::fill(f.Pix.begin(), f.Pix.end(), std::uint8_t{9});
  f.renderedFX = {"stale"};
  r->RenderScene(sc, f, {}, 1.5, 1);
  EXPECT_TRUE(std::all_of(f.Pix.begin(), f.Pix.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(f.renderedFX.empty());
}

TEST_F(SceneFixture, TheProfilerGetsOneTickWithASamplePerPaintedSurface) {
  auto r = renderer();
  paint(*r, 1.5);
  EXPECT_EQ(r->frameProfile.snapshot().Calls, 0);  // off: nothing recorded
  r->frameProfile.set(true);
  paint(*r, 1.5);
  paint(*r, 1.6);
  const frameProfileSnapshot snap = r->frameProfile.snapshot();
  EXPECT_EQ(snap.Calls, 2);
  std::vector<std::string> pairs;
  for (const frameProfileRow& row : snap.Rows) {
    pairs.push_back(row.Surface + "|" + row.Effect);
    EXPECT_EQ(row.Frames, 2);
  }
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs, (std::vector<std::string>{"occ|fx:m-mirrorframe", "wall|fx:m-tunnel", "window|media:"}));
  // A retired map returns before profiling starts.
  proj->map.car_scan.text = "{\"old\": 1}";
  auto retired = renderer();
  retired->frameProfile.set(true);
  paint(*retired, 1.5);
  EXPECT_EQ(retired->frameProfile.snapshot().Calls, 0);
}

TEST_F(SceneFixture, OccluderIsPaintedOnlyWithTheFrameEffect) {
  auto r = renderer();
  // (40, 60): inside the occluder, below the wall.
  EXPECT_EQ(px(paint(*r, 1.5), 40, 60)[3], 255);
  (*sc.assign)["occ"] = fx("m-tunnel");
  EXPECT_EQ(px(paint(*r, 1.5), 40, 60)[3], 0);
}

TEST_F(SceneFixture, StillPicturesAreCachedAndVideosKeepMoving) {
  auto r = renderer();
  const Frame a = paint(*r, 1.5);
  const PlanList plans = r->plansFor(kW, kH);
  const plan* win = nullptr;
  for (const plan& p : *plans) {
    if (p.s->id == "window") win = &p;
  }
  ASSERT_NE(win, nullptr);
  ASSERT_NE(win->mc, nullptr);
  EXPECT_FALSE(win->mc->fresh);
  const Frame b = paint(*r, 1.5);
  EXPECT_EQ(a.Pix, b.Pix);  // read back from the cache

  auto vid = std::make_shared<CountingVideo>();
  int opens = 0;
  r->openVideoFn = [&](const std::string&) -> Result<VidSrcPtr> {
    ++opens;
    return VidSrcPtr(vid);
  };
  testing::writeFile(tmp / "content" / "clip.mp4", "x");
  (*sc.assign)["window"] = media("clip.mp4", "video");
  const Frame v1 = paint(*r, 1.5), v2 = paint(*r, 1.5);
  EXPECT_NE(px(v1, 120, 30)[2], px(v2, 120, 30)[2]);  // a new frame each time, never frozen
  EXPECT_EQ(opens, 1);
  EXPECT_NE(std::find(v1.renderedFX.begin(), v1.renderedFX.end(), "video:clip.mp4"), v1.renderedFX.end());
  // A video recognised only by its name is painted but adds no label.
  (*sc.assign)["window"] = media("clip.mp4", "image");
  const Frame v3 = paint(*r, 1.5);
  EXPECT_EQ(std::find(v3.renderedFX.begin(), v3.renderedFX.end(), "video:clip.mp4"), v3.renderedFX.end());
  r->closeVideoResources();
  EXPECT_EQ(vid->closed.load(), 1);
  // Without a picture the window gets the grey placeholder.
  (*sc.assign)["window"] = media("missing.png", "image");
  const Frame gf = paint(*r, 1.5);
  const std::uint8_t* g = px(gf, 120, 30);
  EXPECT_EQ(g[0], 25);
  EXPECT_EQ(g[2], 25);
}

// Row workers share the surface's context and write disjoint rows (run under the thread sanitizer too).
using ScenePaintConcurrency = SceneFixture;

TEST_F(ScenePaintConcurrency, WorkerCountNeverChangesTheFrame) {
  proj->map.projRes = {640, 360};
  Scene s = sc;
  (*s.assign)["wall"].angle = 30;
  std::vector<std::uint8_t> first;
  for (int n : {1, 2, 16}) {
    RowDispatcher pool(n);
    auto r = renderer();
    r->rowPool = &pool;
    r->workerLimit = n;
    Frame f = newFrame(640, 360);
    r->RenderScene(s, f, {}, 1.3, 1);
    if (first.empty()) {
      first = f.Pix;
    } else {
      EXPECT_EQ(f.Pix, first) << n;
    }
  }
}

rgb throwingStory(std::string_view, double u, double v, double, double, rgb, rgb, double, double, double, fxClock) {
  if (v > 0.5) throw std::runtime_error("story fault");
  return {1, 1, 1};
}

TEST_F(SceneFixture, AFaultyChunkIsLoggedAndTheRestIsPainted) {
  ScenePaintHooks h;
  h.storyPixel = throwingStory;
  setScenePaintHooks(h);
  proj->map.projRes = {320, 180};
  Scene s = sc;
  Assign story;
  story.type = "story";
  story.id = "tale";
  (*s.assign)["wall"] = story;
  auto r = renderer();
  r->workerLimit = 4;
  Frame f = newFrame(320, 180);
  r->RenderScene(s, f, {}, 1.5, 1);
  std::vector<std::string> panics;
  for (const std::string& l : testing::takeLogLines()) {
    if (l.starts_with("PANIC")) panics.push_back(l);
  }
  ASSERT_FALSE(panics.empty());
  for (const std::string& l : panics) {
    EXPECT_TRUE(l.starts_with("PANIC painting rows ") && l.ends_with(" of a surface: story fault")) << l;
  }
  EXPECT_EQ(px(f, 5, 5)[0], 255);  // the top rows of the wall were painted white
  // The picture on the window, a later surface, was still painted.
  EXPECT_NE(px(f, 240, 60)[3], 0);
}

TEST_F(SceneFixture, PictureFitsAndFrameLoops) {
  auto r = renderer();
  Scene bare = sc;
  bare.assign->erase("window");
  const Frame under = paint(*r, 1.5, &bare);
  auto windowPx = [&](const Frame& f) { return std::vector<std::uint8_t>(px(f, 120, 30), px(f, 120, 30) + 4); };
  struct Case {
    const char* fit;
    bool sampled;  // false: a look that is not part of this build paints black
  } cases[] = {{"", true},      {"cover", true},  {"stretch", true},  {"photo", true},   {"beatloop", true},
               {"drift", true}, {"livingvid", true}, {"covera", true}, {"living", false}, {"photostretch", false}};
  for (const Case& c : cases) {
    Scene s = sc;
    (*s.assign)["window"].fit = c.fit;
    const Frame f = paint(*r, 1.5, &s);
    const auto w = windowPx(f);
    EXPECT_EQ(w[3], 255) << c.fit;
    if (c.sampled) {
      EXPECT_GT(w[0] + w[1] + w[2], 0) << c.fit;
    } else {
      EXPECT_EQ(w[0] + w[1] + w[2], 0) << c.fit;
    }
  }
  // A frame loop on hold leaves the window to what lies under it, then starts from its first frame.
  std::vector<std::uint8_t> red(4 * 4 * 4, 0), blue(4 * 4 * 4, 0);
  for (std::size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255, blue[i + 2] = 255, blue[i + 3] = 255;
  testing::writeRgba8Png(tmp / "content" / "loop.frames" / "f000.png", 4, 4, red);
  testing::writeRgba8Png(tmp / "content" / "loop.frames" / "f001.png", 4, 4, blue);
  Scene held = sc;
  (*held.assign)["window"] = media("loop.frames", "frames");
  (*held.assign)["window"].hold_sec = 2;
  EXPECT_EQ(windowPx(paint(*r, 1.5, &held)), windowPx(under));
  const auto started = windowPx(paint(*r, 2, &held));
  EXPECT_EQ(started[2], 255);  // red, the first frame
  EXPECT_EQ(started[0], 0);
}

bool alwaysSameArea(const plan&, std::string_view, const plan&, std::string_view, std::span<const plan>, std::int64_t,
                    std::int64_t) {
  return true;
}

TEST_F(SceneFixture, ConflictingSurfacesSkipTheLaterOneAndSayItOncePerSpell) {
  ScenePaintHooks h;
  h.vesper10SameArea = alwaysSameArea;
  std::vector<std::size_t> stored;
  h.vesper10StoreConflict = [&](const std::string& id, const std::vector<std::string>& m) {
    EXPECT_EQ(id, "s1");
    stored.push_back(m.size());
  };
  setScenePaintHooks(h);
  (*sc.assign)["wall"] = fx("m-vesper10-lanterns");
  (*sc.assign)["window"] = fx("m-vesper10-bells");
  Scene other = sc;
  (*other.assign)["window"] = fx("m-tunnel");
  auto r = renderer();
  const std::string msg =
      "Zovo Vesper10: m-vesper10-bells on 'window' was skipped - it covers the same area as m-vesper10-lanterns on "
      "'wall' and both would go dark. Move one effect to a different surface.";
  auto said = [&] {
    int n = 0;
    for (const std::string& l : testing::takeLogLines()) n += l == msg;
    return n;
  };
  testing::takeLogLines();
  for (int i = 0; i < 3; ++i) paint(*r, 1.5);
  EXPECT_EQ(said(), 1);
  paint(*r, 1.5, &other);  // the conflict clears ...
  EXPECT_EQ(said(), 0);
  paint(*r, 1.5);  // ... and comes back: said again
  EXPECT_EQ(said(), 1);
  EXPECT_EQ(stored, (std::vector<std::size_t>{1, 1, 1, 0, 1}));
  const Frame f = paint(*r, 1.5);
  EXPECT_EQ(std::find(f.renderedFX.begin(), f.renderedFX.end(), "m-vesper10-bells"), f.renderedFX.end());
}

TEST_F(SceneFixture, AStillSceneTakesUpTheCubeWhenItArrives) {
  FakeClock clock;
  const std::string cube = (tmp / "red.cube").string();
  testing::writeFile(cube, "LUT_3D_SIZE 2\n1 0 0\n1 0 0\n1 0 0\n1 0 0\n1 0 0\n1 0 0\n1 0 0\n1 0 0\n");
  Scene still;
  still.id = "still";
  still.duration = 30;
  still.assign = std::map<std::string, Assign>{{"window", media("pic.png", "image")}};
  proj->scenes = std::vector<Scene>{still};
  proj->output.colorcube = cube;
  auto pl = newPlayer(proj, tmp / "content", &clock);
  pl->Render();  // cached with or without the cube, depending on how fast the file is read
  pl->R->output().waitIdleForTesting();
  clock.advance(std::chrono::milliseconds(40));
  const Frame second = pl->Render();
  const std::uint8_t* p = px(second, second.W * 3 / 4, second.H * 3 / 10);
  EXPECT_EQ(p[2], 255);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(pl->cubeLUTStatus(), "active: red.cube (2x2x2)");
}

TEST(SurfaceSplit, ChunksFollowTheRowRule) {
  EXPECT_EQ(surfaceSplit(8, 16).workers, 1);
  EXPECT_EQ(surfaceSplit(9, 16).workers, 2);
  EXPECT_EQ(surfaceSplit(9, 16).chunk, 8);
  EXPECT_EQ(surfaceSplit(1000, 16).workers, 16);
  EXPECT_EQ(surfaceSplit(1000, 16).chunk, 16);
  EXPECT_EQ(surfaceSplit(1000, 1).workers, 1);
}

}  // namespace
}  // namespace lw
