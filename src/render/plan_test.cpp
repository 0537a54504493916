#include "render/plan.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mapping/dot_audit.h"
#include "mapping/gp_warp.h"
#include "mapping/lens_model.h"
#include "mapping/scan_inverse.h"

namespace lw {
namespace {

// A 4 x 2 projector table over an 8 x 6 camera: every pixel valid except (3, 1), which is disputed.
std::shared_ptr<scanInverse> smallTable() {
  auto t = std::make_shared<scanInverse>();
  t->ProjW = 4;
  t->ProjH = 2;
  t->CamW = 8;
  t->CamH = 6;
  t->X = {0, 1, 2, 3, 4, 5, 6, 7};
  t->Y = {0, 0, 0, 0, 1, 1, 1, 1};
  t->Valid.assign(8, 1);
  t->Disputed.assign(8, 0);
  t->Disputed[7] = 1;
  return t;
}

TEST(PlanLookup, ScanBranchEdges) {
  plan p;
  p.inv = smallTable();
  struct Case {
    double x, y;
    bool ok;
    double u, v;
  };
  const Case cases[] = {
      {0.1, 0.1, true, 0.5 / 8, 0.5 / 6},    // camera pixel (0, 0) maps to its centre
      {-0.2, 0.1, true, 0.5 / 8, 0.5 / 6},   // x·ProjW in (-1, 0) truncates to column 0
      {1.0, 0.1, false, 0, 0},               // x·ProjW = ProjW is outside
      {0.9, 0.9, false, 0, 0},               // disputed
      {0.6, 0.9, true, 6.5 / 8, 1.5 / 6},    //
      {NAN, 0.5, false, 0, 0},               // never reaches an integer conversion
      {INFINITY, 0.5, false, 0, 0},          //
  };
  for (const Case& c : cases) {
    const PtOk r = p.sceneAt(c.x, c.y);
    EXPECT_EQ(r.ok, c.ok) << c.x << "," << c.y;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(r.x, c.u);
      EXPECT_DOUBLE_EQ(r.y, c.v);
    }
  }
  // quadAt goes through the same lookup and hq, without lens distortion.
  p.hq = Homography{{2, 0, 0, 0, 2, 0, 0, 0, 1}};
  p.k1 = 0.2;
  const PtOk q = p.quadAt(0.1, 0.1);
  ASSERT_TRUE(q.ok);
  EXPECT_DOUBLE_EQ(q.x, 1.0 / 8);
  EXPECT_FALSE(p.quadAt(0.9, 0.9).ok);
}

TEST(PlanLookup, AnalyticBranch) {
  auto a = std::make_shared<dotAuditArtifact>();
  a->Projector = {100, 50};
  a->Camera = {200, 100};
  a->Global.inverse = Homography{{2, 0, 0, 0, 2, 0, 0, 0, 1}};
  plan p;
  p.analytic = a;
  const PtOk r = p.sceneAt(0.25, 0.5);
  ASSERT_TRUE(r.ok);
  EXPECT_DOUBLE_EQ(r.x, 0.25);
  EXPECT_DOUBLE_EQ(r.y, 0.5);
  // A back projection through a singular row is not finite: not covered.
  a->Global.inverse = Homography{{1, 0, 0, 0, 1, 0, 0, 0, 0}};
  EXPECT_FALSE(p.sceneAt(0, 0).ok);
  EXPECT_FALSE(p.quadAt(0, 0).ok);
  EXPECT_FALSE(p.photoRow(0.5).has_value());
}

TEST(PlanLookup, HomographyBranchAndRowForms) {
  plan p;
  p.hinv = Homography{{0.9, 0.05, 0.02, -0.03, 1.1, 0.01, 0.02, -0.01, 1}};
  p.hq = Homography{{1.2, 0.1, -0.1, 0.05, 0.95, 0.02, 0.01, 0.03, 1}};
  p.hc = p.hq.mul(p.hinv);
  // Lens terms zero: photoAt equals sceneAt.
  for (double x : {0.05, 0.5, 0.93}) {
    const PtOk s = p.sceneAt(x, 0.3), ph = p.photoAt(x, 0.3);
    EXPECT_EQ(s.x, ph.x);
    EXPECT_EQ(s.y, ph.y);
  }
  p.k1 = -0.12;
  p.k2 = 0.03;
  p.ka = 1.6;
  for (double y : {0.1, 0.55}) {
    const quadRowH qr = p.quadRow(y);
    const auto pr = p.photoRow(y);
    ASSERT_TRUE(pr.has_value());
    for (double x : {0.0, 0.37, 0.99}) {
      const PtOk q = p.quadAt(x, y), ph = p.photoAt(x, y);
      EXPECT_NEAR(qr.at(x).x, q.x, 1e-12);
      EXPECT_NEAR(qr.at(x).y, q.y, 1e-12);
      EXPECT_NEAR(pr->at(x).x, ph.x, 1e-12);
      EXPECT_NEAR(pr->at(x).y, ph.y, 1e-12);
      const Pt raw = distortPtA(p.k1, p.k2, p.ka, {p.sceneAt(x, y).x, p.sceneAt(x, y).y});
      EXPECT_EQ(ph.x, raw.x);
    }
  }
  // A homography whose denominator vanishes leaves the pixel uncovered.
  p.hinv = Homography{{1, 0, 0, 0, 1, 0, 1, 0, -0.5}};
  p.hc = p.hinv;
  EXPECT_FALSE(p.sceneAt(0.5, 0.2).ok);
  EXPECT_FALSE(p.quadAt(0.5, 0.2).ok);
}

TEST(PlanLookup, PhotoRowOnlyForPlainHomographyPlans) {
  plan p;
  EXPECT_TRUE(p.photoRow(0.5).has_value());
  p.inv = smallTable();
  EXPECT_FALSE(p.photoRow(0.5).has_value());
  p.inv = nullptr;
  p.gpw = std::make_shared<gpWarp>();
  EXPECT_FALSE(p.photoRow(0.5).has_value());
  // A GP warp does not take part in quadAt: hc answers.
  p.hc = Homography{{2, 0, 0, 0, 2, 0, 0, 0, 1}};
  EXPECT_DOUBLE_EQ(p.quadAt(0.25, 0.25).x, 0.5);
}

TEST(PlanLookup, CalibratedPhotoFit) {
  scanInverse inv;
  gpWarp warp;
  struct Case {
    const char* mode;
    const scanInverse* inv;
    const gpWarp* warp;
    double k1, k2;
    bool want;
  };
  const Case cases[] = {
      {"camera", nullptr, nullptr, 0, 0, true},  {"", nullptr, nullptr, 0, 0, false},
      {"manual", &inv, nullptr, 0, 0, true},     {"identity", nullptr, &warp, 0, 0, true},
      {"", nullptr, nullptr, 0.1, 0, true},      {"", nullptr, nullptr, 0, -0.1, true},
      {"manual", nullptr, nullptr, 0, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calibratedPhotoFit(c.mode, c.inv, c.warp, c.k1, c.k2), c.want) << c.mode << " " << c.k1 << " " << c.k2;
  }
}

}  // namespace
}  // namespace lw
