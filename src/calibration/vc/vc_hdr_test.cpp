#include "calibration/vc/vc_hdr.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/vc_fake_rig.h"

namespace lw {
namespace {

using testing::FakeCamRig;

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

vcCRF linearCurve() {
  vcCRF c;
  c.Method = "debevec";
  for (auto& ch : c.Lin) {
    for (int z = 0; z < 256; ++z) ch[uz(z)] = static_cast<float>(z / 255.0);
  }
  return c;
}

vcCoachResult coach() {
  vcCoachResult r;
  r.FramesPerPat = 2;
  r.SettleFrames = 1;
  r.ExpLong = -5;
  r.ExpShort = -5;
  r.Gain = 1;
  r.CRF = linearCurve();
  r.Noise.B = {1e-6, 1e-6, 1e-6, 1e-6};
  return r;
}

TEST(VcCapEngine, DriftModel) {
  FakeCamRig rig;
  vcCaptureStats st;
  const vcCoachResult c = coach();
  vcCapEngine e(rig, c, st, {});
  EXPECT_EQ(e.driftAt(3), (std::pair<double, double>{1, 1}));
  e.refs = {{0, 1, 1}};
  EXPECT_EQ(e.driftAt(3), (std::pair<double, double>{1, 1}));
  e.refs.push_back({10, 1.02, 0.99});
  const struct {
    double t, g, l;
  } cases[] = {{5, 1.02, 0.99}, {10, 1.02, 0.99}, {15, 1.03, 0.985}, {20, 1.04, 0.98}, {100, 1.04, 0.98}};
  for (const auto& k : cases) {
    const auto [g, l] = e.driftAt(k.t);
    EXPECT_NEAR(g, k.g, 1e-12) << k.t;
    EXPECT_NEAR(l, k.l, 1e-12) << k.t;
  }
}

TEST(VcCapEngine, DefaultsAndTransientRetries) {
  FakeCamRig rig;
  // Every other frame flickers: no stack ever passes the transient test.
  rig.pixel = [](const FakeCamRig::View& v) { return v.frame % 2 ? 200.0f : 100.0f; };
  vcCaptureStats st;
  vcCoachResult c = coach();
  c.FramesPerPat = 0;
  c.SettleFrames = 0;
  vcCapEngine e(rig, c, st, {});
  EXPECT_EQ(e.n, 2);
  EXPECT_EQ(e.settle, 1);
  EXPECT_FALSE(e.hdr);
  auto shot = e.captureShown();
  ASSERT_TRUE(shot);
  EXPECT_FALSE(shot->Saturated);
  ASSERT_EQ(rig.requests.size(), 3u);
  EXPECT_TRUE(rig.requests[0].SetExposure);
  EXPECT_FALSE(rig.requests[1].SetExposure);
  EXPECT_EQ(rig.requests[0].Discard, 1);
  EXPECT_EQ(rig.requests[1].Discard, 6);
  EXPECT_EQ(rig.requests[2].Discard, 12);
  EXPECT_EQ(st.StackRetries, 2);
  EXPECT_EQ(st.Unresolved, 1);
  EXPECT_EQ(st.Frames, 1 + 6 + 12 + 3 * 2);
  EXPECT_EQ(st.FramesPerPat, 2);
}

TEST(VcCapEngine, HighDynamicRangeBlend) {
  FakeCamRig rig;
  rig.W = 128;
  rig.H = 80;
  // Pixel 0 peaks at 242.5, pixel 1 at 250; the short exposure reads a quarter plus 10 everywhere.
  rig.pixel = [](const FakeCamRig::View& v) {
    const float base = v.x == 0 && v.y == 0 ? 242.5f : v.x == 1 && v.y == 0 ? 250.0f : 100.0f;
    return v.exposure < -6 ? base / 4 + 10 : base;
  };
  vcCaptureStats st;
  vcCoachResult c = coach();
  c.ExpShort = -7;
  {
    vcCapEngine e(rig, c, st, {});
    ASSERT_TRUE(e.hdr);
    auto shot = e.captureShown();
    ASSERT_TRUE(shot);
    ASSERT_TRUE(shot->Saturated);
    EXPECT_EQ(st.ShortExposures, 1);
    const float longV = 242.5f / 255, shortV = 4 * ((242.5f / 4 + 10) / 255);
    EXPECT_NEAR(shot->Img.Pix[0], 0.5f * longV + 0.5f * shortV, 1e-6);
    EXPECT_NEAR(shot->Img.Pix[3], 4 * ((250.0f / 4 + 10) / 255), 1e-6);
    EXPECT_NEAR(shot->Img.Pix[6], 100.0f / 255, 1e-6);
    EXPECT_FALSE((*shot->Saturated)[0]);
    EXPECT_TRUE((*shot->Saturated)[1]);
    // The short stack waited settle + 3n frames for the exposure change.
    EXPECT_EQ(rig.requests.back().Discard, 1 + 6);
    EXPECT_EQ(rig.requests.back().ExposureLog2, -7);
  }
  {
    // One clipped pixel in 10,240 is below 1 in 10,000: no short stack.
    rig.pixel = [](const FakeCamRig::View& v) { return v.x == 0 && v.y == 0 ? 255.0f : 100.0f; };
    vcCaptureStats st2;
    vcCapEngine e(rig, c, st2, {});
    auto shot = e.captureShown();
    ASSERT_TRUE(shot);
    EXPECT_FALSE(shot->Saturated);
    EXPECT_EQ(st2.ShortExposures, 0);
  }
  {
    vcCoachResult frozen = c;
    frozen.FrozenAuto = true;
    vcCapEngine a(rig, frozen, st, {});
    vcCaptureOpts noHdr;
    noHdr.NoHDR = true;
    vcCapEngine b(rig, c, st, noHdr);
    EXPECT_FALSE(a.hdr);
    EXPECT_FALSE(a.expManual);
    EXPECT_FALSE(b.hdr);
  }
}

TEST(VcCapEngine, DriftCorrectionFromReferences) {
  FakeCamRig rig;
  vcCaptureStats st;
  vcCoachResult c = coach();
  vcCapEngine e(rig, c, st, {});
  vcImage black = vcNewImage(2, 1), white = vcNewImage(2, 1);
  black.Pix.assign(6, 0.1f);
  white.Pix.assign(6, 0.9f);
  ASSERT_TRUE(e.addRef(black, white));
  EXPECT_TRUE(e.gMeasured);
  // Camera gain up 2 %, lamp down 5 %, measured 10 s later.
  e.tNow = 10;
  vcImage b2 = black, w2 = white;
  for (float& v : b2.Pix) v = 0.1f * 1.02f;
  for (float& v : w2.Pix) v = 1.02f * (0.1f + 0.95f * 0.8f);
  ASSERT_TRUE(e.addRef(b2, w2));
  EXPECT_NEAR(e.refs.back().g, 1.02, 1e-5);
  EXPECT_NEAR(e.refs.back().l, 0.95, 1e-5);
  EXPECT_EQ(st.DriftRefs, 1);
  EXPECT_NEAR(st.MaxLampCorr, 0.05, 1e-5);
  vcImage p = w2;
  ASSERT_TRUE(e.correctDrift(p));
  EXPECT_NEAR(p.Pix[0], 0.9f, 1e-5);
  // A picture of another size than the baseline is refused.
  vcImage wrong = vcNewImage(3, 1);
  EXPECT_FALSE(e.correctDrift(wrong));
  EXPECT_FALSE(e.addRef(wrong, wrong));
}

std::vector<vcPattern> smallList() { return vcCapturePatternsGamma(vcPatternSetStandard, 8, 6, 0); }

TEST(VcGeometryCapture, UnitsProgressAndReferences) {
  FakeCamRig rig;
  vcCoachResult c = coach();
  vcCaptureOpts o;
  o.RefEvery = 3;
  std::vector<std::int64_t> progress;
  o.OnProgress = [&](std::int64_t i, std::int64_t n) {
    EXPECT_EQ(n, 26);
    progress.push_back(i);
  };
  int refs = 0;
  o.OnRefs = [&](const vcImage&, const vcImage&) { ++refs; };
  vcCaptureStats st;
  auto d = vcRunGeometryCapture(rig, &c, o, st);
  ASSERT_TRUE(d) << d.error().message();
  EXPECT_EQ(refs, 1);
  EXPECT_EQ(progress, (std::vector<std::int64_t>{0, 1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 22}));
  EXPECT_EQ(st.Patterns, 26);
  EXPECT_EQ(st.RefEvery, 3);
  EXPECT_EQ(st.DriftRefs, 8);  // 24 pictures after the first pair
  // This camera sees each phase frame's first level, which the projector gamma bends: both groups are
  // retaken twice, then accepted and counted as unresolved.
  EXPECT_EQ(st.PhaseRetries, 4);
  EXPECT_EQ(st.Unresolved, 2);
  EXPECT_EQ(st.Shows, 2 + 24 + 2 * 8 + 2 * 2 * 4);
  for (const vcPattern& p : smallList()) {
    if (p.Kind == vcPatPhase) EXPECT_EQ(p.Gamma, 2.2);
  }
  // The reference after the pair whose pictures are the 3rd and 4th counted comes after both of them.
  const std::vector<std::uint8_t> want = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
  ASSERT_GE(rig.shown.size(), want.size());
  EXPECT_EQ(std::vector<std::uint8_t>(rig.shown.begin(), rig.shown.begin() + 10), want);
  EXPECT_NE(rig.shownFrames[8].Pix, rig.shownFrames[2].Pix);
  EXPECT_EQ(rig.shownFrames[6].Pix, rig.shownFrames[0].Pix);  // black of the drift reference
  ASSERT_TRUE(d->Finish({true, true}));
}

TEST(VcGeometryCapture, CadenceFromTheCoach) {
  const struct {
    bool frozen, camDrift, lampDrift;
    std::int64_t opt, want;
  } cases[] = {{false, false, false, 0, 12}, {false, true, false, 0, 6}, {false, false, true, 0, 6},
               {true, true, false, 0, 3},    {true, false, false, 1, 1}};
  for (const auto& k : cases) {
    FakeCamRig rig;
    vcCoachResult c = coach();
    c.FrozenAuto = k.frozen;
    c.Stability.CamDrift = k.camDrift;
    c.Stability.LampDrift = k.lampDrift;
    vcCaptureOpts o;
    o.RefEvery = k.opt;
    vcCaptureStats st;
    ASSERT_TRUE(vcRunGeometryCapture(rig, &c, o, st));
    EXPECT_EQ(st.RefEvery, k.want);
    EXPECT_EQ(st.DriftRefs, 24 / k.want);
  }
}

TEST(VcGeometryCapture, InconsistentPairsAreRetakenThenCounted) {
  FakeCamRig rig;
  // Only flat pictures reach the camera: every coded pair sums to twice the black reference.
  rig.pixel = [](const FakeCamRig::View& v) { return v.flat ? static_cast<float>(v.level) : 0.0f; };
  vcCoachResult c = coach();
  vcCaptureStats st;
  auto d = vcRunGeometryCapture(rig, &c, {}, st);
  ASSERT_TRUE(d) << d.error().message();
  EXPECT_EQ(st.PairRetries, 2 * 8);
  EXPECT_EQ(st.PhaseRetries, 2 * 2);
  EXPECT_EQ(st.Unresolved, 8 + 2);
  // Between the attempts of the first pair: waits of 3n - 1 and 6n - 1 discarded frames plus one kept.
  std::vector<std::int64_t> idles;
  for (const vcCapReq& r : rig.requests) {
    if (r.N == 1) idles.push_back(r.Discard);
  }
  ASSERT_GE(idles.size(), 2u);
  EXPECT_EQ(idles[0], 5);
  EXPECT_EQ(idles[1], 11);
}

TEST(VcGeometryCapture, Failures) {
  {
    FakeCamRig rig;
    vcCaptureStats st;
    auto d = vcRunGeometryCapture(rig, nullptr, {}, st);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().message(), "vc: geometry capture needs the camera coach result");
  }
  {
    FakeCamRig rig;
    rig.pixel = [](const FakeCamRig::View&) { return 12.0f; };  // no projector light at all
    const vcCoachResult c = coach();
    vcCaptureStats st;
    auto d = vcRunGeometryCapture(rig, &c, {}, st);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().message(),
              "vc: no projector light reached the camera (0 lit pixels in the black/white reference) - check the "
              "projector is on and pointed so its image lands inside the camera view, the lens is uncovered, and "
              "the room light is not washing the pattern out; nothing was measured");
    EXPECT_EQ(rig.shown, (std::vector<std::uint8_t>{0, 255}));
    EXPECT_EQ(st.Patterns, 0);
  }
}

}  // namespace
}  // namespace lw
