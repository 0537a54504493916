// The renderer's simulation hub: engines shared per scene and whole wall or kept per surface, rebuilds on
// changed settings, the overlay, the clock rules (rewind, idle sweep, stop), export mode, the numeric
// helpers, and frames identical for any number of row workers.
#include "render/phys_hub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "base/clock.h"
#include "base/row_dispatch.h"
#include "effects/physics/phys_outlines.h"
#include "effects/physics/phys_stopped.h"
#include "render/frame.h"
#include "render/plan.h"
#include "render/renderer.h"
#include "testing/box_surface.h"
#include "testing/log_lines.h"
#include "testing/png_write.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Wall = std::chrono::system_clock::time_point;

constexpr std::int64_t kW = 160, kH = 90;

struct Counts {
  std::atomic<int> steps{0}, resets{0}, stops{0};
  std::atomic<int> prepareFails{0};  // prepareExport fails while this is above 0
};

// A simulation that paints a gradient that moves with its step count.
class CountingSim : public physSim, public physStopper, public physExportAware {
 public:
  explicit CountingSim(Counts* c) : c_(c) {}
  void reset(physEngine&) override {
    ++c_->resets;
    n_ = 0;
  }
  void step(physEngine&, double) override {
    ++c_->steps;
    ++n_;
  }
  void shade(physEngine& e) override {
    for (int y = 0; y < e.fh; ++y) {
      for (int x = 0; x < e.fw; ++x) {
        e.over(x, y, static_cast<float>((x + n_) % e.fw) / e.fw, static_cast<float>(y) / e.fh, 0.5f, 0.75f);
      }
    }
  }
  void stop() override { ++c_->stops; }
  Status prepareExport() override {
    if (c_->prepareFails.load() > 0) return fail("render bake failed");
    return {};
  }
  Status exportError() override { return {}; }

 private:
  Counts* c_;
  int n_ = 0;
};

Counts& countsFor(const std::string& id) {
  static std::map<std::string, Counts>* m = new std::map<std::string, Counts>;
  return (*m)[id];
}

// Test rows in the process-wide registry, added once.
void registerTestKinds() {
  static const bool done = [] {
    for (const char* id : {"phys:test-count", "phys:px-test", "phys:test-other"}) {
      Counts* c = &countsFor(id);
      physReg().kinds.push_back({id, std::string("Test ") + id, "physics", 0, false,
                                 [c] { return std::make_unique<CountingSim>(c); }});
    }
    return true;
  }();
  (void)done;
}

using testing::boxSurface;


Assign sim(const std::string& id, bool shared) {
  Assign a;
  a.type = "fx";
  a.id = id;
  if (shared) a.phys = Phys{.shared = true};
  return a;
}

class PhysHub : public ::testing::Test {
 protected:
  testing::TempDir tmp;
  std::shared_ptr<Project> proj = std::make_shared<Project>();
  FakeClock clock;
  Wall base = Wall(seconds(1'800'000'000));

  void SetUp() override {
    registerTestKinds();
    physHubsClearForTesting();
    physStopped = false;
    testing::takeLogLines();
    proj->map.mode = "identity";
    proj->map.projRes = {kW, kH};
    proj->output.brightness = proj->output.gamma = 1;
    proj->surfaces = std::vector<Surface>{
        boxSurface("wall", "wall", 0, 0, 1, 1), boxSurface("a", "cabinet", 0.05, 0.1, 0.3, 0.6),
        boxSurface("b", "cabinet", 0.4, 0.1, 0.6, 0.9), boxSurface("m", "window", 0.7, 0.1, 0.95, 0.9)};
  }
  void TearDown() override {
    physHubsClearForTesting();
    physStopped = false;
  }

  std::shared_ptr<Renderer> renderer() {
    auto r = newRenderer(proj, tmp / "content");
    r->clock = &clock;
    return r;
  }
  static Scene scene(const std::string& id, std::map<std::string, Assign> a) {
    Scene s;
    s.id = id;
    s.assign = std::move(a);
    return s;
  }
  // The view physFieldFor gives one surface of the scene.
  std::optional<physView> field(Renderer& r, const Scene& sc, const std::string& surf, double t, Wall now = Wall{},
                                std::optional<Assign> a = std::nullopt) {
    const PlanList plans = r.plansFor(kW, kH);
    const Assign& as = a ? *a : sc.assign->at(surf);
    for (const plan& p : *plans) {
      if (p.s && p.s->id == surf) {
        return physFieldFor(r, sc, p, *plans, now, t, 1, 1, parseHex(as.c1, {1, 1, 1}), parseHex(as.c2, {}), as);
      }
    }
    ADD_FAILURE() << "no plan for " << surf;
    return std::nullopt;
  }
  static std::vector<std::string> keys(Renderer& r) {
    auto h = physHubFor(r);
    std::lock_guard lk(h->mu);
    std::vector<std::string> k;
    for (const auto& [key, e] : h->eng) k.push_back(key);
    return k;
  }
  static std::shared_ptr<physEngine> engine(Renderer& r, const std::string& key) {
    auto h = physHubFor(r);
    std::lock_guard lk(h->mu);
    auto it = h->eng.find(key);
    return it == h->eng.end() ? nullptr : it->second;
  }
};

TEST_F(PhysHub, ScenesAndSharingDecideTheEngines) {
  auto r = renderer();
  Assign over;
  over.type = "media";
  over.src = MediaSrc{"image", "missing.png", ""};
  over.phys_over = "phys:test-count";
  const Scene shared = scene("s1", {{"a", sim("phys:test-count", true)},
                                    {"b", sim("phys:test-count", true)},
                                    {"m", over}});
  const Scene apart = scene("s2", {{"a", sim("phys:test-count", false)}, {"b", sim("phys:test-count", false)}});
  const Scene other = scene("s3", {{"a", sim("phys:test-count", true)}});
  Counts& c = countsFor("phys:test-count");
  const int steps0 = c.steps;
  for (int i = 0; i < 31; ++i) {
    Frame f = newFrame(kW, kH);
    r->RenderScene(shared, f, base + milliseconds(1000 * i / 60 + 1), 0, 1);
  }
  // One engine for the whole wall, advanced once per frame however many surfaces show it; the overlay
  // only looks at it.
  EXPECT_EQ(keys(*r), std::vector<std::string>{"s1|phys:test-count|*wall"});
  EXPECT_EQ(c.steps - steps0, 30);
  const auto ov = field(*r, shared, "m", 0, base + milliseconds(600));
  ASSERT_TRUE(ov.has_value());
  EXPECT_TRUE(ov->overlay);
  EXPECT_EQ(ov->e, engine(*r, "s1|phys:test-count|*wall"));
  EXPECT_EQ(c.steps - steps0, 30);

  for (const Scene* s : {&apart, &other}) {
    for (int i = 0; i < 3; ++i) {
      Frame f = newFrame(kW, kH);
      r->RenderScene(*s, f, base + seconds(1) + milliseconds(20 * i), 0, 1);
    }
  }
  EXPECT_EQ(keys(*r), (std::vector<std::string>{"s1|phys:test-count|*wall", "s2|phys:test-count|a",
                                                "s2|phys:test-count|b", "s3|phys:test-count|*wall"}));
  // An overlay naming an effect no whole-wall engine of its scene runs shows nothing.
  Assign stray = over;
  stray.phys_over = "phys:test-other";
  EXPECT_FALSE(field(*r, shared, "m", 0, base, stray).has_value());
}

TEST_F(PhysHub, ChangedSettingsRebuildOnceAndSameSettingsKeepTheEngine) {
  auto r = renderer();
  Scene sc = scene("s1", {{"a", sim("phys:test-count", false)}});
  const auto first = field(*r, sc, "a", 0, base);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(field(*r, sc, "a", 0, base + milliseconds(20))->e, first->e);
  (*sc.assign)["a"].c1 = "#ff0000";
  const auto rebuilt = field(*r, sc, "a", 0, base + milliseconds(40));
  ASSERT_TRUE(rebuilt.has_value());
  EXPECT_NE(rebuilt->e, first->e);
  field(*r, sc, "a", 0, base + milliseconds(60));
  const std::vector<std::string> lines = testing::takeLogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "Physics Test phys:test-count: outlines or settings changed - simulation restarted."),
            1);
}

TEST_F(PhysHub, RewindSweepAndStopFollowTheClock) {
  auto r = renderer();
  const Scene sc = scene("s1", {{"a", sim("phys:test-count", false)}, {"b", sim("phys:test-other", false)}});
  Counts& c = countsFor("phys:test-count");
  struct Rewind {
    double back;
    int restarts;
  };
  for (const Rewind& k : {Rewind{0.4, 0}, Rewind{0.6, 1}}) {
    field(*r, sc, "a", 10);
    const int resets = c.resets;
    field(*r, sc, "a", 10 - k.back);
    EXPECT_EQ(c.resets - resets, k.restarts) << k.back;
  }

  // "b" last used now; "a" keeps being used. 5 s idle stays, 6.5 s idle goes at the first call more than
  // 2 s after the last sweep.
  field(*r, sc, "b", 0);
  clock.advance(seconds(5));
  field(*r, sc, "a", 0);
  EXPECT_EQ(keys(*r).size(), 2u);
  clock.advance(milliseconds(1500));
  field(*r, sc, "a", 0);  // 1.5 s since the last sweep: none
  EXPECT_EQ(keys(*r).size(), 2u);
  clock.advance(milliseconds(600));
  const int stops = countsFor("phys:test-other").stops;
  field(*r, sc, "a", 0);
  EXPECT_EQ(keys(*r), std::vector<std::string>{"s1|phys:test-count|a"});
  EXPECT_EQ(countsFor("phys:test-other").stops - stops, 1);

  // Stopped: no view, the engine keeps its state and resumes.
  const auto e = engine(*r, "s1|phys:test-count|a");
  field(*r, sc, "a", 0, base);
  field(*r, sc, "a", 0, base + milliseconds(100));
  const std::int64_t steps = e->steps;
  physStopped = true;
  EXPECT_FALSE(field(*r, sc, "a", 0, base + milliseconds(200)).has_value());
  EXPECT_EQ(e->steps, steps);
  physStopped = false;
  const auto back = field(*r, sc, "a", 0, base + milliseconds(216));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->e, e);
  EXPECT_GT(e->steps, steps);
  // A private hub ignores the stop.
  auto draft = renderer();
  draft->directorIsolatedHub = std::make_shared<physHub>();
  physStopped = true;
  EXPECT_TRUE(field(*draft, sc, "a", 0).has_value());
  EXPECT_EQ(physHubCount(), 1u);
}

TEST_F(PhysHub, RoomHelpersNumericCases) {
  struct BoxCase {
    std::vector<Point> pts;
    physBox want;
  };
  const std::vector<BoxCase> boxes = {
      {{}, {0, 0, 1, 1}},
      {{{0.3, 0.1}, {0.3, 0.9}}, {0, 0, 1, 1}},
      {{{0.2, 0.3}, {0.6, 0.35}, {0.4, 0.8}}, {0.2, 0.3, 0.6, 0.8}},
      {{{1.5, 2}, {1.7, 3}}, {1, 1, 1.7, 3}},
  };
  for (const BoxCase& k : boxes) {
    const physBox b = physPolyBox(k.pts);
    EXPECT_EQ(std::vector<double>({b.x0, b.y0, b.x1, b.y1}), std::vector<double>({k.want.x0, k.want.y0, k.want.x1, k.want.y1}));
  }
  struct AspectCase {
    std::int64_t w, h;
    double want;
  };
  for (const AspectCase& k : {AspectCase{0, 0, 1.7777777777777777}, AspectCase{1920, 1080, 1.7777777777777777},
                              AspectCase{1000, 1000, 1}}) {
    Project p;
    p.scene = {k.w, k.h};
    EXPECT_EQ(physSceneAspect(&p), k.want) << k.w;
  }
  EXPECT_EQ(physSurfaceGridSide({0.2, 0.2, 0.3, 0.25}, 16.0 / 9.0), 48);
  EXPECT_EQ(physSurfaceGridSide({0, 0, 1, 1}, 16.0 / 9.0), 320);
  EXPECT_EQ(physSurfaceGridSide({0, 0, 0.5, 0.1}, 16.0 / 9.0), 160);
}

TEST_F(PhysHub, TwoPointPolyUsesTheQuad) {
  auto r = renderer();
  const Scene sc = scene("s1", {{"a", sim("phys:test-count", false)}});
  // The plan of "a" drawn with a surface whose Poly has 2 points and whose Quad is the plan's outline.
  std::vector<plan> plans = *r->plansFor(kW, kH);
  auto at = std::find_if(plans.begin(), plans.end(), [](const plan& p) { return p.s && p.s->id == "a"; });
  ASSERT_NE(at, plans.end());
  auto twoPoint = std::make_shared<Surface>(*at->s);
  twoPoint->quad = twoPoint->poly;
  twoPoint->poly = std::vector<Point>{{0.05, 0.1}, {0.3, 0.6}};
  at->s = twoPoint;
  const auto v = physFieldFor(*r, sc, *at, plans, Wall{}, 0, 1, 1, {1, 1, 1}, {}, sc.assign->at("a"));
  ASSERT_TRUE(v.has_value());
  EXPECT_DOUBLE_EQ(v->e->g->dx0, 0.05);
  EXPECT_DOUBLE_EQ(v->e->g->dy1, 0.6);
  EXPECT_EQ(v->e->g->ownID, "a");
  auto r2 = renderer();  // the same outline given as Poly
  EXPECT_EQ(field(*r2, sc, "a", 0)->e->geomSig, v->e->geomSig);
}

TEST_F(PhysHub, VirtualExportAdvancesOncePerTimeAndReportsErrors) {
  auto r = renderer();
  r->exportVirtual = true;
  const Scene sc = scene("s1", {{"a", sim("phys:test-count", false)}, {"b", sim("phys:px-test", false)}});
  Counts& c = countsFor("phys:test-count");
  Counts& px = countsFor("phys:px-test");
  const int resets = c.resets, pxResets = px.resets;
  field(*r, sc, "a", 1.0, base);  // now is ignored in virtual export: the clock is t
  field(*r, sc, "b", 1.0);
  EXPECT_EQ(c.resets - resets, 2);  // made, then restarted once for export
  EXPECT_EQ(px.resets - pxResets, 1);
  const int steps = c.steps;
  field(*r, sc, "a", 1.1);
  field(*r, sc, "a", 1.1);
  EXPECT_EQ(c.steps - steps, 4);  // 0.1 s at 60 steps per second, capped at 4, once

  // A failing bake ends the frame's export with its error and the engine is not rendered.
  c.prepareFails = 1;
  const auto e = engine(*r, "s1|phys:test-count|a");
  e->dirty = false;
  const std::vector<float> before = e->field;
  field(*r, sc, "a", 1.2);
  c.prepareFails = 0;
  ASSERT_TRUE(r->physExportError.has_value());
  EXPECT_EQ(r->physExportError->message(), "render bake failed");
  EXPECT_EQ(e->field, before);
  EXPECT_TRUE(e->dirty);
}

TEST_F(PhysHub, SpanSamplesEqualPointSamplesBitForBit) {
  auto r = renderer();
  const Scene sc = scene("s1", {{"a", sim("phys:test-count", false)}});
  auto v = field(*r, sc, "a", 0, base);
  field(*r, sc, "a", 0, base + milliseconds(50));
  ASSERT_TRUE(v.has_value());
  v->inten = 0.7f;
  const physGrid& g = *v->e->g;
  const double nan = std::nan("");
  const std::vector<std::array<double, 2>> pts = {
      {g.dx0, g.dy0},           {g.dx1, g.dy1},       {(g.dx0 + g.dx1) / 2, (g.dy0 + g.dy1) / 2},
      {g.dx0 - 0.001, g.dy0},   {g.dx1 + 0.5, 0.5},   {0.123456, 0.345678},
      {nan, 0.3},               {0.2, nan},           {-1e300, 1e300},
  };
  std::vector<double> us, vs;
  for (const auto& p : pts) us.push_back(p[0]), vs.push_back(p[1]);
  std::vector<physSample> span(pts.size());
  v->sampleSpan(us.data(), vs.data(), static_cast<int>(pts.size()), span.data());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const physSample one = v->sample(us[i], vs[i]);
    EXPECT_EQ(std::memcmp(&one, &span[i], sizeof one), 0) << i;
  }
  EXPECT_GT(span[2].a, 0);
  EXPECT_EQ(span[6].a, 0);
}

TEST_F(PhysHub, GarageAndOverlayPassesOverMedia) {
  std::vector<std::uint8_t> grey;
  for (int i = 0; i < 64; ++i) grey.insert(grey.end(), {200, 200, 200, 255});
  testing::writeRgba8Png(tmp / "content" / "grey.png", 8, 8, grey);
  proj->surfaces = std::vector<Surface>{boxSurface("wall", "wall", 0, 0, 1, 1),
                                        boxSurface("g", "garage", 0.05, 0.1, 0.3, 0.6),
                                        boxSurface("m", "window", 0.6, 0.1, 0.9, 0.9)};
  Assign pic;
  pic.type = "media";
  pic.src = MediaSrc{"image", "grey.png", ""};
  Assign panels = pic;
  panels.garage_panels = GaragePanels{2, 2};
  Assign over = pic;
  over.phys_over = "phys:test-count";
  const Scene plain = scene("s1", {{"g", pic}, {"m", pic}});
  const Scene dressed = scene("s1", {{"wall", sim("phys:test-count", true)}, {"g", panels}, {"m", over}});
  auto paint = [&](const Scene& sc) {
    auto r = renderer();
    Frame f = newFrame(kW, kH);
    for (int i = 0; i < 3; ++i) r->RenderScene(sc, f, base + milliseconds(17 * i), 0, 1);
    return f;
  };
  const Frame a = paint(plain), b = paint(dressed);
  auto red = [](const Frame& f, int x, int y) { return static_cast<int>(f.Pix[static_cast<std::size_t>(4 * (y * kW + x) + 2)]); };
  auto blue = [](const Frame& f, int x, int y) { return static_cast<int>(f.Pix[static_cast<std::size_t>(4 * (y * kW + x))]); };
  ASSERT_GT(red(a, 17, 20), 150);
  EXPECT_NEAR(red(b, 17, 20), 0.88 * red(a, 17, 20), 3);  // a panel's centre
  EXPECT_LT(red(b, 27, 20), 0.4 * red(a, 27, 20));         // beside the seam between the two columns
  EXPECT_GT(blue(b, 120, 45), blue(a, 120, 45) + 10);       // the whole-wall simulation over the window
}

TEST_F(PhysHub, FramesEqualForOneAndEightWorkers) {
  RowDispatcher one(1), eight(8);
  const Scene sc = scene("s1", {{"a", sim("phys:test-count", true)}, {"b", sim("phys:test-count", false)}});
  std::vector<std::vector<std::uint8_t>> frames[2];
  RowDispatcher* pools[2] = {&one, &eight};
  for (int k = 0; k < 2; ++k) {
    physHubsClearForTesting();
    auto r = renderer();
    r->rowPool = pools[k];
    r->workerLimit = k == 0 ? 1 : 8;
    for (int i = 0; i < 12; ++i) {
      Frame f = newFrame(kW, kH);
      r->RenderScene(sc, f, base + milliseconds(17 * i), 0, 1);
      frames[k].push_back(f.Pix);
    }
  }
  EXPECT_EQ(frames[0], frames[1]);
  EXPECT_NE(frames[0][2], frames[0][11]);  // the simulation moves
  EXPECT_TRUE(std::any_of(frames[0][5].begin(), frames[0][5].end(), [](std::uint8_t b) { return b != 0; }));
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

// Renderers painting on their own threads while a fifth asks for a hub (emptying the registry) and the
// Physics page's restart-all and pour act on the same engines: every view stays valid until its frame
// ends, and nothing races.
class PhysHubConcurrency : public PhysHub {};

TEST_F(PhysHubConcurrency, RegistryDropsAndRestartsRaceFrames) {
  const Scene sc = scene("s1", {{"a", sim("phys:test-count", true)}, {"b", sim("phys:test-other", false)}});
  std::vector<std::shared_ptr<Renderer>> rs;
  for (int i = 0; i < 4; ++i) rs.push_back(renderer());
  for (auto& r : rs) r->plansFor(kW, kH);  // built before the threads start
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::vector<std::thread> painters;
  for (int i = 0; i < 4; ++i) {
    painters.emplace_back([&, i] {
      Renderer& r = *rs[static_cast<std::size_t>(i)];
      const PlanList plans = r.plansFor(kW, kH);
      for (int k = 0; !stop.load() || k < 20; ++k) {
        for (const plan& p : *plans) {
          if (!p.s || !sc.assign->contains(p.s->id)) continue;
          const auto v = physFieldFor(r, sc, p, *plans, base + milliseconds(17 * k), 0, 1, 1, {1, 1, 1}, {},
                                      sc.assign->at(p.s->id));
          if (!v) continue;
          for (int s = 0; s < 64; ++s) (void)v->sample(s / 64.0, 0.5);  // the row workers' reads
        }
        ++frames;
      }
    });
  }
  std::thread page([&] {
    while (!stop.load()) {
      for (auto& r : rs) {
        physRestartAll(*r, "phys:test-count", false);
        physRestartAll(*r, "phys:test-other", true);
      }
    }
  });
  while (frames.load() < 120) {
    auto fifth = renderer();
    physHubFor(*fifth);
    EXPECT_LE(physHubCount(), 4u);
  }
  stop = true;
  for (auto& t : painters) t.join();
  page.join();
}

}  // namespace
}  // namespace lw
