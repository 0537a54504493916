#include "render/plan_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "mapping/lens_model.h"
#include "mapping/t3_lut.h"
#include "project/exclusion_mask.h"
#include "render/renderer.h"
#include "testing/log_lines.h"
#include "testing/png_write.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using testing::takeLogLines;

const char* const kUncalibrated =
    "UNCALIBRATED outline fallback: displaying current normalized outlines on the projector. Placement is "
    "UNVERIFIED, not measured room fit.";

// Photo to projector, normalised: a mild projective map.
const Homography kMapH{{0.82, 0.06, 0.07, -0.04, 0.88, 0.09, 0.05, 0.03, 1}};

std::vector<Pair> pairsThrough(const Homography& h) {
  std::vector<Pair> out;
  for (Point c : {Point{0.05, 0.05}, Point{0.95, 0.08}, Point{0.9, 0.92}, Point{0.1, 0.95}, Point{0.5, 0.4},
                  Point{0.3, 0.7}}) {
    const Pt p = h.apply(c[0], c[1]);
    out.push_back({c, {p.x, p.y}});
  }
  return out;
}

Surface surface(std::string name, std::string cls, std::vector<Point> poly) {
  Surface s;
  s.name = std::move(name);
  s.cls = std::move(cls);
  s.poly = std::move(poly);
  return s;
}

std::shared_ptr<Project> threeSurfaceProject() {
  auto p = std::make_shared<Project>();
  p->map.mode = "camera";
  p->map.pairs = pairsThrough(kMapH);
  p->scene = {640, 480};
  p->surfaces = std::vector<Surface>{
      surface("sofa", "sofa", {{0.62, 0.55}, {0.75, 0.52}, {0.72, 0.8}}),
      surface("wall", "wall", {{0.08, 0.1}, {0.9, 0.12}, {0.88, 0.85}, {0.1, 0.9}}),
      surface("picture", "picture", {{0.2, 0.2}, {0.45, 0.22}, {0.44, 0.5}, {0.21, 0.48}}),
  };
  (*p->surfaces)[1].cutouts = true;
  return p;
}

// Whether the centre of frame pixel (c, r) lies in the outline carried into frame pixels by h, decided
// with the project's point-in-polygon test rather than a scanline fill.
bool analyticCovered(const Surface& s, const Homography& h, int W, int H, int c, int r) {
  std::vector<Point> frame;
  for (const Point& q : *s.poly) {
    const Pt f = h.apply(q[0], q[1]);
    frame.push_back({f.x * W, f.y * H});
  }
  return pointInPolyXY(frame, c + 0.5, r + 0.5);
}

TEST(PlanBuilder, ThreeSurfacesMatchAnalyticRasterisation) {
  auto proj = threeSurfaceProject();
  auto r = newRenderer(proj, "");
  const int W = 96, H = 72;
  takeLogLines();
  auto [plans, rev] = r->plansForRev(W, H);
  EXPECT_EQ(rev, 1u);
  EXPECT_TRUE(takeLogLines().empty());
  ASSERT_EQ(plans->size(), 3u);
  // Walls first, then the objects in project order, each keeping its project index.
  EXPECT_EQ((*plans)[0].s->name, "wall");
  EXPECT_EQ((*plans)[0].si, 1);
  EXPECT_EQ((*plans)[1].si, 0);
  EXPECT_EQ((*plans)[2].si, 2);
  for (const plan& p : *plans) {
    EXPECT_TRUE(p.photoScene);
    ASSERT_EQ(p.base.size(), static_cast<std::size_t>(p.w * p.h));
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const bool want = analyticCovered(*p.s, kMapH, W, H, x, y);
        const bool inBox = x >= p.x0 && x < p.x0 + p.w && y >= p.y0 && y < p.y0 + p.h;
        const bool got = inBox && p.base[static_cast<std::size_t>((y - p.y0) * p.w + (x - p.x0))] == 255;
        ASSERT_EQ(got, want) << p.s->name << " at " << x << "," << y;
        if (inBox) {
          const auto v = p.base[static_cast<std::size_t>((y - p.y0) * p.w + (x - p.x0))];
          ASSERT_TRUE(v == 0 || v == 255);
        }
      }
    }
    // The plan's lookups return to the photo: hinv undoes the map at every pixel centre.
    const PtOk q = p.sceneAt(0.5, 0.5);
    const Pt back = kMapH.apply(q.x, q.y);
    EXPECT_NEAR(back.x, 0.5, 1e-9);
  }
  // The picture cuts the wall (cut-outs on); a sofa is not a cutting class.
  const plan& wall = (*plans)[0];
  const plan& pic = (*plans)[2];
  int cut = 0, lampOverlap = 0;
  const plan& lamp = (*plans)[1];
  for (std::int64_t y = 0; y < wall.h; ++y) {
    for (std::int64_t x = 0; x < wall.w; ++x) {
      const std::int64_t fx = wall.x0 + x, fy = wall.y0 + y;
      const auto i = static_cast<std::size_t>(y * wall.w + x);
      auto coveredBy = [&](const plan& o) {
        return fx >= o.x0 && fx < o.x0 + o.w && fy >= o.y0 && fy < o.y0 + o.h &&
               o.base[static_cast<std::size_t>((fy - o.y0) * o.w + (fx - o.x0))] != 0;
      };
      if (coveredBy(pic)) {
        EXPECT_EQ(wall.mask[i], 0);
        ++cut;
      } else {
        EXPECT_EQ(wall.mask[i], wall.base[i]);
        lampOverlap += coveredBy(lamp) && wall.base[i] != 0;
      }
    }
  }
  EXPECT_GT(cut, 50);
  EXPECT_GT(lampOverlap, 10);
}

TEST(PlanBuilder, BoxFeatherAndSkippedSurfaces) {
  auto proj = std::make_shared<Project>();
  proj->map.mode = "identity";
  Surface feathered = surface("soft", "wall", {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}});
  feathered.feather = 3;  // pad 4, blur radius 2 (1.5 rounds away from zero)
  Surface outside = surface("gone", "lamp", {{1.5, 1.5}, {1.8, 1.5}, {1.8, 1.8}});
  Surface line = surface("line", "lamp", {{0.1, 0.1}, {0.2, 0.2}});
  Surface muted = surface("muted", "lamp", {{0.1, 0.1}, {0.3, 0.1}, {0.2, 0.3}});
  muted.muted = true;
  Surface three = surface("tri", "lamp", {{0.1, 0.1}, {0.3, 0.1}, {0.2, 0.3}});
  three.quad = std::vector<Point>{{0.1, 0.1}, {0.3, 0.1}, {0.2, 0.3}};  // 3 points: the outline's box is used
  proj->surfaces = std::vector<Surface>{feathered, outside, line, muted, three};
  auto r = newRenderer(proj, "");
  takeLogLines();
  PlanList plans = r->plansFor(40, 40);
  EXPECT_EQ(takeLogLines(), std::vector<std::string>{kUncalibrated});
  ASSERT_EQ(plans->size(), 2u);
  const plan& soft = (*plans)[0];
  EXPECT_EQ(soft.x0, 6);  // trunc(10) - 4
  EXPECT_EQ(soft.w, 30 + 5 - 6);
  // The blur softens the edge: values between 0 and 255 appear, the middle stays full.
  bool partial = false;
  for (auto v : soft.base) partial = partial || (v > 0 && v < 255);
  EXPECT_TRUE(partial);
  EXPECT_EQ(soft.base[static_cast<std::size_t>((20 - soft.y0) * soft.w + (20 - soft.x0))], 255);
  const plan& tri = (*plans)[1];
  EXPECT_EQ(tri.s->name, "tri");
  const Pt c = tri.hq.apply(0.3, 0.3);  // the outline box's bottom-right corner
  EXPECT_NEAR(c.x, 1, 1e-9);
  EXPECT_NEAR(c.y, 1, 1e-9);
}

TEST(PlanBuilder, FallbackMessages) {
  const std::string analyticPrefix = "Calibration warning: analytic map unavailable (";
  const std::string analyticSuffix = "); displaying uncalibrated outline fallback, not verified fit.";
  const std::string nothingDrawn =
      "Calibration warning: current map produced no visible surface plans; displaying uncalibrated outline "
      "fallback.";
  const std::string retired =
      "Calibration warning: this map still carries retired car-scan data, which the show no longer uses - "
      "nothing is drawn until the projector is calibrated again.";

  struct Case {
    const char* name;
    std::function<void(Project&)> setup;
    std::vector<std::string> logs;
    std::size_t plans;
  };
  const std::vector<Case> cases = {
      {"three pairs",
       [](Project& p) {
         p.map.pairs->resize(3);
         p.litarea = LitAreaRef{};
         p.litarea->hull = std::vector<Point>{{0, 0}, {0.01, 0}, {0, 0.01}};
         p.litarea->frac = 0.5;
       },
       {kUncalibrated},
       3},
      {"failing analytic builder",
       [](Project& p) {
         p.map.analytic = AnalyticRef{"model.json", "", ""};
         setAnalyticPlanBuilder([](auto&&...) -> Result<std::vector<plan>> { return fail("model is stale"); });
       },
       {analyticPrefix + "model is stale" + analyticSuffix, kUncalibrated},
       3},
      {"analytic builder with no plans and no error",
       [](Project& p) {
         p.map.analytic = AnalyticRef{"model.json", "", ""};
         setAnalyticPlanBuilder([](auto&&...) -> Result<std::vector<plan>> { return std::vector<plan>{}; });
       },
       {analyticPrefix + "<nil>" + analyticSuffix, kUncalibrated},
       3},
      {"all surfaces muted",
       [](Project& p) {
         for (Surface& s : *p.surfaces) s.muted = true;
       },
       {nothingDrawn, kUncalibrated},
       0},
      {"retired map",
       [](Project& p) { p.map.car_scan = json::RawJSON{"{\"at\":1}"}; },
       {retired},
       0},
  };
  for (const Case& c : cases) {
    auto proj = threeSurfaceProject();
    c.setup(*proj);
    auto r = newRenderer(proj, "");
    takeLogLines();
    PlanList plans = r->plansFor(64, 48);
    EXPECT_EQ(takeLogLines(), c.logs) << c.name;
    EXPECT_EQ(r->planStatus(), c.logs) << c.name;
    EXPECT_EQ(plans->size(), c.plans) << c.name;
    // Once per state: another size under the same state logs nothing new, the status keeps the messages.
    r->plansFor(32, 24);
    EXPECT_TRUE(takeLogLines().empty()) << c.name;
    EXPECT_EQ(r->planStatus(), c.logs) << c.name;
    setAnalyticPlanBuilder(nullptr);
  }
}

TEST(PlanBuilder, UncalibratedOutlinesSitAtTheirPhotoPositions) {
  auto proj = threeSurfaceProject();
  proj->map.pairs->resize(3);
  proj->map.k1 = 0.2;  // an identity map drops lens terms
  proj->litarea = LitAreaRef{};
  proj->litarea->hull = std::vector<Point>{{0, 0}, {0.01, 0}, {0, 0.01}};
  proj->litarea->frac = 0.5;
  auto r = newRenderer(proj, "");
  PlanList plans = r->plansFor(100, 100);
  ASSERT_EQ(plans->size(), 3u);
  const plan& wall = (*plans)[0];
  EXPECT_EQ(wall.hs, Homography::identity());
  EXPECT_FALSE(wall.photoScene);
  EXPECT_EQ(wall.x0, 8 - 1);  // feather 0: pad 1
  EXPECT_EQ(wall.k1, 0);
  EXPECT_FALSE(wall.inv);
  EXPECT_FALSE(wall.gpw);
  // No lit clip under identity (the wall is cut by the picture, the others keep their base).
  EXPECT_EQ((*plans)[1].mask, (*plans)[1].base);
  EXPECT_EQ((*plans)[2].mask, (*plans)[2].base);
}

TEST(PlanBuilder, LensTermsAndSceneCorrection) {
  auto proj = threeSurfaceProject();
  proj->map.k1 = -0.1;
  proj->map.k2 = 0.02;
  proj->map.kAspect = 1.5;
  Surface& picture = (*proj->surfaces)[2];
  picture.scene_corr = Mat9{2, 0, 0.05, 0, 2, 0, 0, 0, 2};  // normalised: a shift of 0.025 in photo x
  Surface& sofa = (*proj->surfaces)[0];
  sofa.scene_corr = Mat9{1, 1, 0, 1, 1, 0, 0, 0, 1};  // no inverse: no plan
  auto r = newRenderer(proj, "");
  PlanList plans = r->plansFor(96, 72);
  ASSERT_EQ(plans->size(), 2u);
  const plan& pic = (*plans)[1];
  EXPECT_EQ(pic.s->name, "picture");
  EXPECT_EQ(pic.k1, -0.1);
  EXPECT_EQ(pic.ka, 1.5);
  EXPECT_TRUE(pic.photoScene);
  // Coverage is the corrected outline, undistorted, shifted, carried through the map.
  const Homography shift{{1, 0, 0.025, 0, 1, 0, 0, 0, 1}};
  const Homography full = kMapH.mul(shift);
  Surface undistorted = picture;
  std::vector<Pt> pts;
  for (const Point& q : *picture.poly) pts.push_back({q[0], q[1]});
  pts = undistortPolyA(pts, -0.1, 0.02, 1.5);
  for (std::size_t i = 0; i < pts.size(); ++i) (*undistorted.poly)[i] = {pts[i].x, pts[i].y};
  int covered = 0;
  for (std::int64_t y = 0; y < pic.h; ++y) {
    for (std::int64_t x = 0; x < pic.w; ++x) {
      const bool want = analyticCovered(undistorted, full, 96, 72, static_cast<int>(pic.x0 + x), static_cast<int>(pic.y0 + y));
      ASSERT_EQ(pic.base[static_cast<std::size_t>(y * pic.w + x)] == 255, want) << x << "," << y;
      covered += want;
    }
  }
  EXPECT_GT(covered, 100);
  // The photo lookup undoes the map and the correction, then puts the lens back.
  const double fx = 0.4, fy = 0.3;
  const PtOk q = pic.photoAt(fx, fy);
  ASSERT_TRUE(q.ok);
  const Pt corrected = full.inv().h.apply(fx, fy);
  const Pt raw = distortPtA(-0.1, 0.02, 1.5, corrected);
  EXPECT_NEAR(q.x, raw.x, 1e-9);
  EXPECT_NEAR(q.y, raw.y, 1e-9);
}

TEST(PlanBuilder, WrapTableAttachAndFailureReason) {
  auto proj = threeSurfaceProject();
  (*proj->surfaces)[1].t3 = T3Ref{};
  WrapHooks hooks;
  hooks.attach = [](plan& p, const ScanRef*) -> std::string {
    if (!p.s->t3) return "";
    if (p.s->name == "wall") {
      auto t = std::make_shared<T3LUT>();
      t->ProjW = t->ProjH = t->W = t->H = 2;
      t->U = {0.1f, 0.2f, 0.3f, NAN};
      t->V = {0.5f, 0.5f, 0.5f, 0.5f};
      p.t3 = t;
      p.aspect = 2;
      return "";
    }
    return "the 3D table does not match its record";
  };
  hooks.remask = [](Renderer&, plan& p, const Surface&, std::int64_t W, std::int64_t H) {
    p.x0 = p.y0 = 0;
    p.w = W;
    p.h = H;
    p.base.assign(static_cast<std::size_t>(W * H), 255);
  };
  setWrapHooks(hooks);
  auto r = newRenderer(proj, "");
  PlanList plans = r->plansFor(20, 10);
  setWrapHooks({});
  ASSERT_EQ(plans->size(), 3u);
  const plan& wall = (*plans)[0];
  ASSERT_TRUE(wall.t3);
  EXPECT_EQ(wall.t3AttachFailure, "");
  EXPECT_EQ(wall.w, 20);
  EXPECT_EQ(wall.aspect, 2);
  // The wrap table answers quadAt first; its uncovered pixel stays uncovered.
  EXPECT_FLOAT_EQ(static_cast<float>(wall.quadAt(0.7, 0.2).x), 0.2f);
  EXPECT_FALSE(wall.quadAt(0.7, 0.7).ok);
  EXPECT_FALSE(wall.quadAt(1.0, 0.2).ok);
  (*proj->surfaces)[2].t3 = T3Ref{};
  (*proj->surfaces)[2].name = "picture";
  setWrapHooks(hooks);
  r->republishNow();
  setWrapHooks({});
  plans = r->plansFor(20, 10);
  EXPECT_EQ((*plans)[2].t3AttachFailure, "the 3D table does not match its record");
  EXPECT_FALSE((*plans)[2].t3);
}

// A mask picture in photo space: the left half of a 20 x 10 photo crop placed at origin (10, 5) of a
// 40 x 20 photo, drawn into a frame of the photo's size through the identity map.
struct MaskFixture {
  testing::TempDir dir;
  fs::path file = dir / "masks" / "wall.png";
  std::shared_ptr<Project> proj = std::make_shared<Project>();

  MaskFixture() {
    proj->map.mode = "identity";
    Surface s = surface("wall", "wall", {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    s.mask = MaskPic{file.string(), "", {10, 5}, 40, 20};
    proj->surfaces = std::vector<Surface>{s};
  }
  void write(std::uint8_t left, std::uint8_t right) {
    std::vector<std::uint8_t> pix(20 * 10);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 20; ++x) pix[static_cast<std::size_t>(y * 20 + x)] = x < 10 ? left : right;
    }
    testing::writeGray8Png(file, 20, 10, pix);
  }
};

std::uint8_t at(const plan& p, int x, int y) {
  return p.base[static_cast<std::size_t>((y - p.y0) * p.w + (x - p.x0))];
}

TEST(PlanBuilder, MaskPictureSampledAndReloadedWhenItChanges) {
  MaskFixture f;
  f.write(255, 0);
  auto r = newRenderer(f.proj, "");
  takeLogLines();
  PlanList plans = r->plansFor(40, 20);
  ASSERT_EQ(plans->size(), 1u);
  const plan& p = (*plans)[0];
  ASSERT_TRUE(p.photoMask);
  // Frame pixel (x, y) samples the picture at (x + 0.5 - 10, y + 0.5 - 5): inside columns 0..9.
  EXPECT_EQ(at(p, 14, 9), 255);
  EXPECT_EQ(at(p, 25, 9), 0);
  EXPECT_EQ(at(p, 3, 9), 0);  // left of the crop
  EXPECT_EQ(at(p, 9, 9), 128);  // half a pixel into the crop's edge

  // Re-detected: the file changes under the same path and is shown after the next rebuild.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  f.write(0, 255);
  r->invalidate();
  r->waitRebuildsForTesting();
  plans = r->plansFor(40, 20);
  EXPECT_EQ(at((*plans)[0], 14, 9), 0);
  EXPECT_EQ(at((*plans)[0], 25, 9), 255);
  EXPECT_EQ(takeLogLines(), std::vector<std::string>{kUncalibrated});  // once for the unchanged state
}

TEST(PlanBuilder, MissingMaskLoggedOnceThenRetried) {
  MaskFixture f;
  auto r = newRenderer(f.proj, "");
  takeLogLines();
  PlanList plans = r->plansFor(40, 20);
  auto logs = takeLogLines();
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_TRUE(logs[0].starts_with("Mask image wall.png is missing (open ")) << logs[0];
  EXPECT_TRUE(logs[0].ends_with(") - that surface renders from its outline. Re-run detection to rebuild it."));
  EXPECT_EQ(logs[1], kUncalibrated);
  EXPECT_FALSE((*plans)[0].photoMask);
  EXPECT_EQ(at((*plans)[0], 25, 9), 255);  // the outline covers the frame
  r->plansFor(20, 10);
  EXPECT_TRUE(takeLogLines().empty());

  // A file that is not a picture: the decode message names only the base name.
  testing::writeFile(f.file, "not a png");
  r->invalidate();
  r->waitRebuildsForTesting();
  logs = takeLogLines();
  ASSERT_FALSE(logs.empty());
  EXPECT_TRUE(logs[0].starts_with("Mask image wall.png would not decode (png: ")) << logs[0];

  f.write(255, 0);
  r->invalidate();
  r->waitRebuildsForTesting();
  plans = r->plansFor(40, 20);
  EXPECT_TRUE((*plans)[0].photoMask);
  EXPECT_EQ(at((*plans)[0], 25, 9), 0);
}

}  // namespace
}  // namespace lw
