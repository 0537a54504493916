#include "render/surface_homography.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

// Pairs mapping photo points through h; the corner points are spread enough to fit.
std::vector<Pair> pairsThrough(const Homography& h, int n) {
  const Point pts[] = {{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}, {0.5, 0.3}, {0.3, 0.6}, {0.7, 0.7}};
  std::vector<Pair> out;
  for (int i = 0; i < n; ++i) {
    const Pt q = h.apply(pts[i][0], pts[i][1]);
    out.push_back({pts[i], {q.x, q.y}});
  }
  return out;
}

bool near(const Homography& a, const Homography& b) {
  for (int i = 0; i < 9; ++i) {
    if (std::abs(a.normalized()[i] - b.normalized()[i]) > 1e-7) return false;
  }
  return true;
}

TEST(SurfaceHomography, ChoiceTable) {
  const Homography mapH{{0.8, 0.1, 0.05, -0.05, 0.9, 0.1, 0.05, 0.02, 1}};
  const Homography surfH{{1.1, 0, -0.05, 0, 1.2, -0.1, 0, 0, 1}};
  const Homography corners{{0.5, 0, 0.25, 0, 0.5, 0.25, 0, 0, 1}};

  Surface withCal4, withCal5;
  withCal4.cal = SurfCal{pairsThrough(surfH, 4)};
  withCal5.cal = SurfCal{pairsThrough(surfH, 5)};
  withCal5.quad = std::vector<Point>{{0.2, 0.2}, {0.4, 0.2}, {0.4, 0.4}, {0.2, 0.4}};

  MapCfg camera;
  camera.mode = "camera";
  camera.pairs = pairsThrough(mapH, 7);
  MapCfg three = camera;
  three.pairs = pairsThrough(mapH, 3);
  MapCfg local = camera;
  local.local = true;
  local.sigma = 0.2;
  MapCfg warp = camera;
  warp.warp = true;
  MapCfg identity;
  identity.mode = "identity";
  MapCfg other;
  other.mode = "something";
  other.pairs = camera.pairs;
  MapCfg manual;
  manual.mode = "manual";
  manual.manual = {{{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}}};
  MapCfg manualSrc = manual;
  manualSrc.manualSrc = {{{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}}};

  struct Case {
    const char* name;
    const MapCfg* m;
    const Surface* s;
    Homography want;
  };
  const Case cases[] = {
      {"global fit", &camera, nullptr, mapH},
      {"three pairs: identity whatever the surface", &three, &withCal4, Homography::identity()},
      {"four surface pairs are ignored", &camera, &withCal4, mapH},
      {"five surface pairs are used", &camera, &withCal5, surfH},
      {"local on without a surface: global fit", &local, nullptr, mapH},
      {"local fit with surface pairs in force", &local, &withCal5, surfH},
      {"warp that cannot fit falls through", &warp, &withCal4, mapH},
      {"identity mode", &identity, nullptr, Homography::identity()},
      {"unknown mode", &other, &withCal5, Homography::identity()},
      {"manual onto the corners", &manual, nullptr, corners},
      {"manual with source corners", &manualSrc, nullptr, Homography{{1, 0, 0.25, 0, 1, 0.25, 0, 0, 1}}},
  };
  for (const Case& c : cases) EXPECT_TRUE(near(surfaceHM(*c.m, c.s), c.want)) << c.name;
}

TEST(SurfaceHomography, FailedCameraFitsAnswerIdentityNotCorners) {
  MapCfg m;
  m.mode = "camera";
  m.pairs = std::vector<Pair>(5, Pair{{0.5, 0.5}, {0.2, 0.2}});  // all on one spot: no fit
  m.manual = {{{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}}};
  EXPECT_EQ(surfaceHM(m, nullptr), Homography::identity());
  // A local fit for a surface without quad or outline still answers (the global fit here).
  m.pairs = pairsThrough(Homography::identity(), 6);
  m.local = true;
  m.sigma = 0.1;
  Surface empty;
  EXPECT_TRUE(near(surfaceHM(m, &empty), Homography::identity()));
}

}  // namespace
}  // namespace lw
