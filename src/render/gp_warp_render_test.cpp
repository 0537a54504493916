// The renderer's use of an adopted residual warp on a lens-corrected map, against a per-pixel reference
// computed here from the warp's direct inversion and the lens model.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/builtin/modern_chain.h"
#include "mapping/gp_warp_cache.h"
#include "mapping/lens_model.h"
#include "render/frame.h"
#include "render/plan.h"
#include "render/plan_builder.h"
#include "render/renderer.h"
#include "testing/log_lines.h"
#include "testing/png_write.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

constexpr double kK1 = -0.08, kK2 = 0.01, kAspect = 1.5;
const Homography kMap{{0.86, 0.05, 0.06, -0.03, 0.9, 0.07, 0.04, 0.02, 1}};

// 200 pairs: raw photo points on a jittered grid, expressed in the map's lens convention, carried by the
// homography plus a smooth residual of about 3 projector pixels.
std::vector<Pair> warpedLensPairs() {
  std::vector<Pair> out;
  for (int i = 0; i < 200; ++i) {
    const double rx = 0.04 + 0.92 * ((i % 20) + 0.25 * std::sin(i * 1.3)) / 19.5;
    const double ry = 0.04 + 0.92 * ((i / 20) + 0.25 * std::cos(i * 0.7)) / 9.5;
    const Pt c = undistortPtA(kK1, kK2, kAspect, {rx, ry});
    const Pt p = kMap.apply(c.x, c.y);
    out.push_back(Pair{{c.x, c.y},
                       {p.x + 3.0 / 320 * std::sin(3 * c.x + 0.3) * std::cos(2 * c.y),
                        p.y + 3.0 / 180 * std::cos(2.5 * c.x) * std::sin(3 * c.y + 0.1)}});
  }
  return out;
}

TEST(GpWarpRender, PhotoOnAWarpedLensCorrectedMapMatchesTheReference) {
  constexpr std::int64_t W = 320, H = 180;
  testing::TempDir tmp;
  modernRegister();
  testing::takeLogLines();
  // A picture whose red is 255 x u and green 255 x v under the bilinear sampling: a ramp of 256 steps.
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) rgba.insert(rgba.end(), {std::uint8_t(x), std::uint8_t(y), 0, 255});
  }
  testing::writeRgba8Png(tmp / "content" / "ramp.png", 256, 256, rgba);

  auto proj = std::make_shared<Project>();
  proj->map.mode = "camera";
  proj->map.pairs = warpedLensPairs();
  proj->map.projRes = {W, H};
  proj->map.k1 = kK1;
  proj->map.k2 = kK2;
  proj->map.kAspect = kAspect;
  proj->output.brightness = proj->output.gamma = 1;
  Surface wall;
  wall.id = wall.name = "wall";
  wall.cls = "wall";
  wall.poly = std::vector<Point>{{0.05, 0.05}, {0.95, 0.05}, {0.95, 0.95}, {0.05, 0.95}};
  proj->surfaces = std::vector<Surface>{wall};
  Scene sc;
  sc.id = "s";
  sc.duration = 10;
  Assign a;
  a.type = "media";
  a.src = MediaSrc{"image", "ramp.png", ""};
  a.fit = "photo";
  sc.assign = std::map<std::string, Assign>{{"wall", a}};

  gpCachesResetForTesting();
  gpUndistortSwitch().store(true);
  auto r = newRenderer(proj, tmp / "content");
  r->exportVirtual = true;
  PlanList plans = r->plansFor(W, H);
  ASSERT_EQ(plans->size(), 1u);
  const plan& pl = (*plans)[0];
  ASSERT_TRUE(pl.gpw);
  ASSERT_TRUE(pl.gpTab);
  EXPECT_EQ(pl.gpTab->computedCells(), pl.w * pl.h);  // filled before the plan was published
  const std::int64_t filled = pl.gpTab->computations();
  Frame f = newFrame(W, H);
  r->RenderScene(sc, f, {}, 5, 1);
  EXPECT_EQ(pl.gpTab->computations(), filled);  // the frame only read the table
  gpUndistortSwitch().store(false);

  int compared = 0;
  for (std::int64_t y = 0; y < H; ++y) {
    for (std::int64_t x = 0; x < W; ++x) {
      const double xn = (static_cast<double>(x) + 0.5) / W, yn = (static_cast<double>(y) + 0.5) / H;
      const PtOk c = pl.gpw->inv(xn, yn);
      if (!c.ok) continue;
      const Pt raw = distortPtA(kK1, kK2, kAspect, {c.x, c.y});
      if (raw.x < 0.08 || raw.x > 0.92 || raw.y < 0.08 || raw.y > 0.92) continue;  // well inside the wall
      const std::uint8_t* px = &f.Pix[static_cast<std::size_t>(4 * (y * W + x))];
      ASSERT_NEAR(px[2], 255 * raw.x, 1.0) << x << "," << y;
      ASSERT_NEAR(px[1], 255 * raw.y, 1.0) << x << "," << y;
      ++compared;
    }
  }
  EXPECT_GT(compared, W * H / 2);

  // Seven full-size tables of other fits evict this plan's table, the least recently used; the plan still
  // renders the same frame, now by direct inversion.
  for (std::uint64_t k = 1; k <= 7; ++k) ASSERT_TRUE(gpInvTableFor(k, pl.gpw, 1920, 1080));
  ASSERT_TRUE(pl.gpTab->revoked());
  EXPECT_LE(gpTablesTotalBytes(), kGPTablesMaxBytes);
  Frame again = newFrame(W, H);
  r->RenderScene(sc, again, {}, 5, 1);
  EXPECT_EQ(again.Pix, f.Pix);
  gpCachesResetForTesting();
}

}  // namespace
}  // namespace lw
