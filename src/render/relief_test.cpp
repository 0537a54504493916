#include "render/relief.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/frame.h"
#include "render/renderer.h"
#include "mapping/scan_inverse.h"
#include "testing/log_lines.h"
#include "testing/png_write.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

TEST(Relief, CameraFactors) {
  const float k = 1 / std::sqrt(2.0f);
  struct Case {
    const char* dir;
    std::array<float, 3> n;
    float want;
  } cases[] = {
      {"from the projector", {0, 0, 1}, 1},       {"from the projector", {1, 0, 0}, 0.35f},
      {"from the projector", {0, 0, -2}, 1},      {"from the projector", {0, 0, 0}, 0.35f},
      {"from the projector", {k, 0, k}, 0.35f + 0.65f * k},
      {"from the left", {-0.66f, 0, 0.75f}, 1},   {"from the left", {1, 0, 0}, 0.35f},
      {"from below (spooky)", {0, 1, 0}, 0.35f + 0.65f * 0.66f / std::hypot(0.66f, 0.75f)},
      {"from above", {0.3f, 0.2f, NAN}, 0.35f},
  };
  for (const auto& c : cases) {
    const ReliefDir& d = reliefDirOf(c.dir);
    ASSERT_STREQ(d.name, c.dir);
    const auto f = reliefBuildCam({c.n[0], c.n[1], c.n[2]}, 1, 1, d.x, d.y, d.z);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_NEAR(f[0], c.want, 1e-5) << c.dir << " " << c.n[0] << "," << c.n[1] << "," << c.n[2];
  }
  EXPECT_EQ(reliefBuildCam({0, 0, 1}, 2, 1, 0, 0, 1), (std::vector<float>{1, 1}));  // malformed normals
}

TEST(Relief, DirectionTable) {
  EXPECT_STREQ(reliefDirOf("nonsense").name, "from the projector");
  EXPECT_EQ(reliefNextDir(""), "from the projector");
  EXPECT_EQ(reliefNextDir("from the projector"), "from the left");
  EXPECT_EQ(reliefNextDir("from below (spooky)"), "from the projector");
  EXPECT_EQ(reliefNextDir("From the left"), "from the projector");
}

// A projector of pw x ph whose pixel (x, y) sees camera pixel (x·cw/pw, y·ch/ph), except column 0.
std::shared_ptr<scanInverse> inverse(std::int64_t pw, std::int64_t ph, std::int64_t cw, std::int64_t ch) {
  auto inv = std::make_shared<scanInverse>();
  inv->ProjW = pw, inv->ProjH = ph, inv->CamW = cw, inv->CamH = ch;
  for (std::int64_t y = 0; y < ph; ++y)
    for (std::int64_t x = 0; x < pw; ++x) {
      inv->X.push_back(static_cast<float>(x * cw / pw));
      inv->Y.push_back(static_cast<float>(y * ch / ph));
      inv->Valid.push_back(x == 0 ? 0 : 1);
      inv->Disputed.push_back(0);
    }
  return inv;
}

TEST(Relief, ProjectorMapSamplesScaledCameraCoordinates) {
  // Camera factors 4 x 2 against a camera of 8 x 4: sampled at half the camera coordinates.
  const std::vector<float> cam = {0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.95f, 0.35f};
  const auto inv = inverse(4, 2, 8, 4);
  const auto m = reliefToProj(inv.get(), cam, 4, 2);
  ASSERT_TRUE(m.has_value());
  ASSERT_EQ(m->size(), 8u);
  EXPECT_EQ((*m)[0], 1.0f);  // not covered by the scan
  EXPECT_EQ((*m)[4], 1.0f);
  EXPECT_FLOAT_EQ((*m)[1], bilF32(cam, 4, 2, 1, 0));  // camera (2, 0) -> (1, 0)
  EXPECT_FLOAT_EQ((*m)[7], bilF32(cam, 4, 2, 3, 1));  // camera (6, 2) -> (3, 1)
  EXPECT_FLOAT_EQ((*m)[7], 0.35f);

  const auto wide = inverse(2, 2, 1280, 720);
  EXPECT_FALSE(reliefToProj(wide.get(), std::vector<float>(640 * 480, 1), 640, 480).has_value());
  EXPECT_TRUE(reliefToProj(wide.get(), std::vector<float>(640 * 360, 1), 640, 360).has_value());
  EXPECT_FALSE(reliefToProj(nullptr, cam, 4, 2).has_value());
  EXPECT_FALSE(reliefToProj(inv.get(), cam, 0, 2).has_value());
}

TEST(Relief, BilinearResampleAndApply) {
  const std::vector<float> g = {0, 1, 2, 3, 4, 5};  // 3 x 2
  EXPECT_FLOAT_EQ(bilF32(g, 3, 2, 0.5, 0.5), 2.0f);
  EXPECT_FLOAT_EQ(bilF32(g, 3, 2, 9, -4), 2.0f);
  EXPECT_FLOAT_EQ(bilF32(g, 2, 2, 0.5, 0.5), 1.0f);  // malformed
  EXPECT_FLOAT_EQ(bilF32(g, 0, 6, 0, 0), 1.0f);
  EXPECT_EQ(reliefResample(g, 3, 2, 1, 1), (std::vector<float>{0}));
  EXPECT_EQ(reliefResample(g, 3, 2, 3, 2), g);
  EXPECT_EQ(reliefResample(g, 3, 2, 5, 2), (std::vector<float>{0, 0.5f, 1, 1.5f, 2, 3, 3.5f, 4, 4.5f, 5}));

  Frame f = newFrame(3, 1);
  for (auto& b : f.Pix) b = 201;
  Frame same = f;
  reliefApplyScaled(same, {0.5f, 0.5f});
  EXPECT_EQ(same.Pix, f.Pix);
  reliefApplyScaled(f, {0.5f, 0.995f, 0.35f});
  EXPECT_EQ(f.Pix, (std::vector<std::uint8_t>{100, 100, 100, 201, 201, 201, 201, 201, 70, 70, 70, 201}));
}

// The rebuild against a fake player: a project in memory, a recorded map and a scan inverse.
struct ReliefRig {
  testing::TempDir tmp;
  Project p;
  bool haveProject = true;
  std::optional<ReliefMap> installed;
  int saves = 0;
  std::shared_ptr<scanInverse> inv = inverse(4, 2, 8, 4);
  ReliefControl ctl{ReliefHost{
      .withProject =
          [this](const std::function<void(Project&)>& f) {
            if (!haveProject) return false;
            f(p);
            return true;
          },
      .save = [this](Project&) -> Status {
        ++saves;
        return fail("disk full");
      },
      .setRelief = [this](std::vector<float> m, std::int64_t w, std::int64_t h) { installed = ReliefMap{std::move(m), w, h}; },
      .inverseFor = [this](const ScanRef&) -> std::shared_ptr<const scanInverse> { return inv; },
      .normalsPath = [this](const DepthMetricRef& d) { return tmp / d.normals; },
  }};

  ReliefRig() {
    testing::takeLogLines();
    p.relief = Relief{true, ""};
    p.map.mode = "camera";
    p.scan = ScanRef{};
    p.scan->camw = 8, p.scan->camh = 4;
    p.depthmetric = DepthMetricRef{};
    p.depthmetric->normals = "normals.png";
    p.depthmetric->iw = 4, p.depthmetric->ih = 2;
    // A synthetic wall: the left half faces the camera, the right half is turned 90 degrees to the side.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        rgba.insert(rgba.end(), x < 2 ? std::initializer_list<std::uint8_t>{128, 128, 255, 255}
                                      : std::initializer_list<std::uint8_t>{255, 128, 128, 255});
    testing::writeRgba8Png(tmp / "normals.png", 4, 2, rgba);
  }
};

TEST(Relief, RebuildRefusesEachMissingInput) {
  const std::string tail = ". Relief stays off.";
  struct Case {
    const char* name;
    std::function<void(ReliefRig&)> spoil;
    std::string reason;
  } cases[] = {
      {"mode", [](ReliefRig& r) { r.p.map.mode = "manual"; },
       "needs a Gray-code scan first (Scan page) - without the per-pixel map there is no way to aim light at the real wall"},
      {"scan", [](ReliefRig& r) { r.p.scan.reset(); },
       "needs a Gray-code scan first (Scan page) - without the per-pixel map there is no way to aim light at the real wall"},
      {"depth", [](ReliefRig& r) { r.p.depthmetric.reset(); },
       "no surface normals yet - run House scan with the depth model set to MoGe-2 (Local AI page), which saves the normals"},
      {"normals name", [](ReliefRig& r) { r.p.depthmetric->normals.clear(); },
       "no surface normals yet - run House scan with the depth model set to MoGe-2 (Local AI page), which saves the normals"},
      {"normals size", [](ReliefRig& r) { r.p.depthmetric->iw = 5; },
       "could not read the cached normals (normals 4x2 but expected 5x2)"},
      {"normals garbage", [](ReliefRig& r) { testing::writeFile(r.tmp / "normals.png", "not a picture"); },
       "could not read the cached normals (normals PNG unreadable: image: unknown format)"},
      {"inverse", [](ReliefRig& r) { r.inv.reset(); },
       "the scan inverse is unavailable (scan and camera size disagree - rescan?)"},
      {"shapes", [](ReliefRig& r) { r.inv = inverse(4, 2, 8, 8); },
       "the normals (4x2) and the camera scan (8x8) are different image shapes"},
  };
  for (const auto& c : cases) {
    ReliefRig r;
    r.installed = ReliefMap{{0.5f}, 1, 1};
    c.spoil(r);
    r.ctl.reliefRebuild();
    ASSERT_TRUE(r.installed.has_value()) << c.name;
    EXPECT_TRUE(r.installed->mul.empty()) << c.name;
    EXPECT_EQ(r.installed->w, 0);
    const auto lines = testing::takeLogLines();
    EXPECT_TRUE(testing::logged(lines, "Relief lighting: " + c.reason + tail)) << c.name << ": " << (lines.empty() ? "" : lines.back());
  }
  ReliefRig missingFile;
  fs::remove(missingFile.tmp / "normals.png");
  missingFile.ctl.reliefRebuild();
  const auto lines = testing::takeLogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("Relief lighting: could not read the cached normals (open ")) << lines.back();
}

TEST(Relief, RebuildShadesTheWallAndFollowsItsInputs) {
  ReliefRig r;
  r.ctl.reliefRebuild();
  ASSERT_TRUE(r.installed.has_value());
  ASSERT_EQ(r.installed->w, 4);
  ASSERT_EQ(r.installed->h, 2);
  const auto& m = r.installed->mul;
  EXPECT_EQ(m[0], 1.0f);            // not covered
  EXPECT_NEAR(m[1], 1.0f, 0.005);   // camera (2, 0): the facing half
  EXPECT_NEAR(m[3], 0.35f, 0.005);  // camera (6, 0): the turned half
  EXPECT_TRUE(testing::logged(testing::takeLogLines(),
                              "Relief lighting ON (from the projector): content is shaded by the wall's normals - "
                              "ROUGH: the normals come from the MoGe-2 depth MODEL, not measured geometry; bumps and "
                              "crevices should light believably, not exactly."));

  // A refusal is not retried until the inputs change.
  r.p.map.mode = "manual";
  r.ctl.reliefRebuild();
  r.ctl.reliefEnsureFresh();
  auto lines = testing::takeLogLines();
  EXPECT_EQ(lines.size(), 1u);
  r.p.map.mode = "camera";
  r.p.depthmetric->normals = "normals.png";
  r.p.scan->at = 99;
  r.ctl.reliefEnsureFresh();
  lines = testing::takeLogLines();
  EXPECT_TRUE(testing::logged(lines, "Relief lighting: the scan or the normals changed - rebuilding the shading map."));
  EXPECT_EQ(r.installed->w, 4);

  // Direction and toggle: saved (the failing save is logged), rebuilt while on, cleared when off.
  r.ctl.reliefCycleDir();
  EXPECT_EQ(r.p.relief->dir, "from the projector");
  r.ctl.reliefCycleDir();
  EXPECT_EQ(r.p.relief->dir, "from the left");
  lines = testing::takeLogLines();
  EXPECT_TRUE(testing::logged(lines, "ERROR saving the relief direction: disk full."));
  EXPECT_TRUE(testing::logged(lines, "Relief lighting: virtual light now from the left."));
  EXPECT_NEAR(r.installed->mul[1], 0.35f + 0.65f * 0.75f / std::hypot(0.66f, 0.75f), 0.01);
  r.ctl.reliefToggle();
  EXPECT_FALSE(r.p.relief->on);
  EXPECT_TRUE(r.installed->mul.empty());
  EXPECT_EQ(r.ctl.builtSource(), "");
  lines = testing::takeLogLines();
  EXPECT_TRUE(testing::logged(lines, "ERROR saving the relief setting: disk full."));
  EXPECT_TRUE(testing::logged(lines, "Relief lighting off - the show draws flat again."));
  EXPECT_EQ(r.saves, 3);

  r.haveProject = false;
  r.ctl.reliefToggle();
  EXPECT_EQ(r.saves, 3);
}

}  // namespace
}  // namespace lw
