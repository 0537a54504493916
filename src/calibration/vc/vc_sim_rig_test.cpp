#include "calibration/vc/vc_sim_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <thread>

namespace lw {
namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

// The small configuration without sensor noise, so pictures are exact functions of the light.
vcSimConfig quietConfig() {
  vcSimConfig c = vcSmallSimConfig();
  c.Noise = false;
  return c;
}

// One shared quiet rig for the tests that only read it.
vcSimRig& sharedRig() {
  static vcSimRig rig(quietConfig());
  return rig;
}

double meanOf(const vcImage& im) {
  double s = 0;
  for (float v : im.Pix) s += v;
  return s / static_cast<double>(im.Pix.size());
}

vcFrame solid(const vcSimRig& rig, std::uint8_t v) {
  const vcSimConfig c = rig.Config();
  vcFrame f = vcNewFrame(c.ProjW, c.ProjH);
  f.Fill(v, v, v);
  return f;
}

// Fixes exposure, white balance and focus so that pictures depend only on the light shown.
void lockCamera(vcSimRig& rig, std::int64_t exposure = -500) {
  ASSERT_TRUE(rig.SetControl(vcCtlExposure, exposure, true));
  ASSERT_TRUE(rig.SetControl(vcCtlWhiteBalance, 4600, true));
  ASSERT_TRUE(rig.SetControl(vcCtlFocus, 140, true));
}

TEST(VcSimRig, CapabilitiesAndControls) {
  vcSimRig rig(quietConfig());
  const vcCamCaps caps = rig.Cam();
  EXPECT_EQ(caps.Name, "Vesper virtual webcam");
  ASSERT_EQ(caps.Modes.size(), 7u);
  EXPECT_EQ(caps.Mode, 6);
  EXPECT_EQ(caps.Modes[6], (vcCamMode{320, 180, 15, "YUY2", false}));
  EXPECT_TRUE(caps.Ctl[vcCtlExposure].Auto);
  EXPECT_TRUE(caps.Ctl[vcCtlGain].AutoCapable);
  EXPECT_FALSE(caps.Ctl[vcCtlGain].Auto);
  EXPECT_FALSE(caps.Ctl[vcCtlSharpness].AutoCapable);

  struct Case {
    int ctl;
    std::int64_t value;
    bool manual;
    const char* err;  // nullptr: accepted
    std::int64_t stored;
  };
  const Case cases[] = {
      {vcCtlWhiteBalance, 4605, true, nullptr, 4610},
      {vcCtlWhiteBalance, 4604, true, nullptr, 4600},
      {vcCtlWhiteBalance, 100000, true, nullptr, 6500},
      {vcCtlExposure, -5000, true, nullptr, -1300},
      {vcCtlGain, 300, true, nullptr, 255},
      {vcCtlSharpness, 0, false, "vc: camera refused the control", 128},
      {11, 5, true, "vc: bad control 11", 0},
      {-1, 5, true, "vc: bad control -1", 0},
  };
  for (const Case& c : cases) {
    const Status st = rig.SetControl(static_cast<vcCtl>(c.ctl), c.value, c.manual);
    if (c.err) {
      ASSERT_FALSE(st) << c.ctl;
      EXPECT_EQ(st.error().message(), c.err);
      if (c.ctl >= 0 && c.ctl < vcCtlCount) {
        EXPECT_EQ(rig.Cam().Ctl[uz(c.ctl)].Value, c.stored);
      }
    } else {
      ASSERT_TRUE(st) << c.ctl;
      EXPECT_EQ(rig.Cam().Ctl[uz(c.ctl)].Value, c.stored) << c.ctl;
      EXPECT_FALSE(rig.Cam().Ctl[uz(c.ctl)].Auto);
    }
  }
  // Back to automatic keeps the stored value.
  ASSERT_TRUE(rig.SetControl(vcCtlWhiteBalance, 0, false));
  EXPECT_TRUE(rig.Cam().Ctl[vcCtlWhiteBalance].Auto);
  EXPECT_EQ(rig.Cam().Ctl[vcCtlWhiteBalance].Value, 6500);

  const Status wrong = rig.Show(vcNewFrame(480, 269));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(), "vc: frame size does not match the projector");
  vcFrame shortPix = vcNewFrame(480, 270);
  shortPix.Pix.pop_back();
  EXPECT_FALSE(rig.Show(shortPix));

  EXPECT_EQ(rig.ProjSize(), (vcProjSize{480, 270}));
  EXPECT_EQ(rig.Latency(), std::chrono::nanoseconds(133333333));

  rig.Close();
  rig.Close();
  for (const Status& st : {rig.Show(solid(rig, 0)), rig.SetControl(vcCtlGain, 1, true)}) {
    ASSERT_FALSE(st);
    EXPECT_TRUE(errorIs(st.error(), vcErrRigClosed));
  }
  const auto cap = rig.Capture({.N = 1});
  ASSERT_FALSE(cap);
  EXPECT_TRUE(errorIs(cap.error(), vcErrRigClosed));
  EXPECT_EQ(rig.Cam().Ctl[vcCtlGain].Value, 255);  // still answers after close
}

TEST(VcSimRig, ListedCameraSizeSelectsItsModeAndFocusFallsOnTheWall) {
  // The default camera size with an empty room (nothing to cast against keeps this cheap).
  vcSimConfig cfg = vcDefaultSimConfig();
  cfg.ProjW = 48;
  cfg.ProjH = 27;
  cfg.Scene = std::make_shared<vcSimScene>();
  vcSimRig rig(cfg);
  const vcCamCaps caps = rig.Cam();
  EXPECT_EQ(caps.Modes.size(), 6u);
  EXPECT_EQ(caps.Mode, 1);
  EXPECT_EQ(caps.Modes[1].FPS, 10);

  // A focus distance of 0 becomes the distance to the wall along the projector's middle ray.
  const vcSimRig& small = sharedRig();
  const vcSimLens p = small.ProjLens();
  const vcSimRay mid = p.Ray(p.Cx, p.Cy - 135);
  EXPECT_EQ(small.Config().FocusDist, (3 - mid.O.y) / mid.D.y);
  EXPECT_GT(small.Config().FocusDist, 3);
}

TEST(VcSimRig, MissingAndAutomaticOnlyControls) {
  vcSimConfig cfg = quietConfig();
  cfg.NotOffered[vcCtlExposure] = true;
  cfg.AutoOnly[vcCtlGain] = true;
  vcSimRig rig(cfg);
  const vcCamCaps caps = rig.Cam();
  EXPECT_EQ(caps.Ctl[vcCtlExposure], vcCtlInfo{});
  EXPECT_TRUE(caps.Ctl[vcCtlGain].Auto);
  EXPECT_FALSE(caps.Ctl[vcCtlGain].ManualCapable);

  const Status st = rig.SetControl(vcCtlExposure, -800, true);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "vc: control not offered by this camera");
  EXPECT_TRUE(errorIs(st.error(), vcErrNotOffered));
  EXPECT_TRUE(errorIs(rig.SetControl(vcCtlGain, 10, true).error(), vcErrRefused));

  // Requests are ignored without failing: the pictures use 1/32 s, like a rig held manually at -500.
  ASSERT_TRUE(rig.SetControl(vcCtlWhiteBalance, 4600, true));
  ASSERT_TRUE(rig.SetControl(vcCtlFocus, 140, true));
  const auto got = rig.Capture({.N = 1, .SetExposure = true, .ExposureLog2 = -9, .Gain = 3});
  ASSERT_TRUE(got);
  EXPECT_TRUE(std::isnan((*got)[0].ExposureLog2));
  EXPECT_EQ((*got)[0].Gain, 1);

  vcSimRig ref(quietConfig());
  lockCamera(ref);
  const auto want = ref.Capture({.N = 1});
  ASSERT_TRUE(want);
  EXPECT_EQ((*got)[0].Pix, (*want)[0].Pix);
}

TEST(VcSimRig, TrueMapReproducesTheProjectorTruth) {
  vcSimRig& rig = sharedRig();
  const vcSimTruth& t = rig.Truth();
  const vcSimLens cam = rig.CamLens(), proj = rig.ProjLens();
  const vcSimPose c2p = rig.TrueCamToProj();
  int checked = 0;
  double worstMap = 0, worstStored = 0;
  for (std::int64_t k = 0; k < t.W * t.H && checked < 10000; k += 3) {
    if (std::isnan(t.U[uz(k)])) continue;
    const auto [ok, P] = rig.TruthPoint(k);
    ASSERT_TRUE(ok);
    // Through the camera frame and the true relative pose into the projector lens.
    const vcVec3 Xp = c2p.R.MulVec(cam.R.MulVec(P).Add(cam.T)).Add(c2p.T);
    ASSERT_GT(Xp.z, 0);
    const auto [xd, yd] = proj.distort(Xp.x / Xp.z, Xp.y / Xp.z);
    const double u = proj.Fx * xd + proj.Cx, v = proj.Fy * yd + proj.Cy;
    const vcSimProjection direct = proj.Project(P);
    worstMap = std::max({worstMap, std::abs(u - direct.U), std::abs(v - direct.V)});
    worstStored = std::max({worstStored, std::abs(u - t.U[uz(k)]), std::abs(v - t.V[uz(k)])});
    ++checked;
  }
  EXPECT_EQ(checked, 10000);
  EXPECT_LT(worstMap, 1e-6);
  // The stored truth is 32-bit (half a float step is 1.5e-5 px at 480 px); the reconstruction from the
  // stored depth agrees with it to that precision.
  EXPECT_LT(worstStored, 5e-5);

  // A pixel that sees nothing has no point; in the default room every camera pixel sees a surface, so
  // an empty scene shows it.
  vcSimConfig empty = quietConfig();
  empty.CamW = 8;
  empty.CamH = 6;
  empty.ProjW = 12;
  empty.ProjH = 8;
  empty.Scene = std::make_shared<vcSimScene>();
  vcSimRig none(empty);
  EXPECT_FALSE(none.TruthPoint(5).first);
  EXPECT_THROW((void)none.TruthPoint(48), std::out_of_range);
}

TEST(VcSimRig, CacheMarksOutsideShadowedAndLitPixels) {
  vcSimRig& rig = sharedRig();
  const vcSimTruth& t = rig.Truth();
  const auto& pix = rig.Pix();
  int outside = 0, unlitInside = 0, lit = 0;
  for (std::size_t k = 0; k < pix.size(); ++k) {
    const vcSimPix& p = pix[k];
    if (t.Obj[k] == 0) continue;
    EXPECT_GT(p.Amb[0] + p.Amb[1] + p.Amb[2], 0) << k;  // ambient light reaches every surface
    if (std::isnan(t.U[k])) {
      ++outside;
      EXPECT_EQ(p.U, -1000000.0f);
      EXPECT_FALSE(t.Lit[k]);
    } else if (!t.Lit[k]) {
      ++unlitInside;  // facing away or shadowed: keeps its position, gets no direct light
      EXPECT_EQ(p.U, t.U[k]);
      EXPECT_EQ(p.GD[0] + p.GD[1] + p.GD[2], 0);
    } else {
      ++lit;
      EXPECT_GE(p.S11, 0.09f);  // at least the defocus floor
      EXPECT_GE(p.S11 * p.S22, p.S12 * p.S12);
    }
  }
  EXPECT_GT(outside, 0);
  EXPECT_GT(unlitInside, 0);
  EXPECT_GT(lit, 0);
}

TEST(VcSimRig, ShowAndCaptureTiming) {
  vcSimRig rig(quietConfig());
  lockCamera(rig);
  const auto warm = rig.Capture({.N = 10});
  ASSERT_TRUE(warm);
  ASSERT_EQ(warm->size(), 10u);
  EXPECT_EQ(warm->front().Seq, 0);
  EXPECT_EQ(warm->back().Seq, 9);
  const double dark = meanOf(warm->back());

  // Shown at counter 10: seen from frame 12 on; two frames settle, three are kept.
  ASSERT_TRUE(rig.Show(solid(rig, 255)));
  const auto lit = rig.Capture({.N = 3, .Discard = 2});
  ASSERT_TRUE(lit);
  ASSERT_EQ(lit->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*lit)[i].Seq, 12 + static_cast<std::int64_t>(i));
    EXPECT_GT(meanOf((*lit)[i]), dark + 20);
    EXPECT_EQ((*lit)[i].Pix, (*lit)[0].Pix);
    EXPECT_FALSE((*lit)[i].Linear);
    EXPECT_EQ((*lit)[i].ExposureLog2, -5);
  }
  EXPECT_NEAR(((*lit)[1].Stamp - (*lit)[0].Stamp).count(), 66666667, 1);

  // An immediate capture still sees the old frame, for LatencyFrames frames.
  ASSERT_TRUE(rig.Show(solid(rig, 0)));
  const auto after = rig.Capture({.N = 3});
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)[0].Seq, 15);
  EXPECT_EQ((*after)[0].Pix, (*lit)[0].Pix);
  EXPECT_EQ((*after)[1].Pix, (*lit)[0].Pix);
  EXPECT_LT(meanOf((*after)[2]), dark + 5);

  // Five shows: only the last four are kept, none in view yet, so the picture is ambient light only,
  // exactly the picture before anything was shown.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(rig.Show(solid(rig, 255)));
  const auto amb = rig.Capture({.N = 0});
  ASSERT_TRUE(amb);
  ASSERT_EQ(amb->size(), 1u);
  EXPECT_EQ((*amb)[0].Seq, 18);
  EXPECT_EQ((*amb)[0].Pix, warm->back().Pix);
}

TEST(VcSimRig, DroppedFramesAndExposureRequests) {
  vcSimConfig cfg = quietConfig();
  cfg.Faults.DropProb = 1;
  cfg.FocusDist = 2.0;
  vcSimRig rig(cfg);
  const auto got = rig.Capture({.N = 3, .SetExposure = true, .ExposureLog2 = -20, .Gain = 0.5});
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*got)[i].Seq, 1 + 2 * static_cast<std::int64_t>(i));  // one lost frame before each
    EXPECT_EQ((*got)[i].ExposureLog2, -13);  // clamped to the control's minimum
    EXPECT_EQ((*got)[i].Gain, 1);            // a gain below 1 leaves the gain alone
  }
  // Each picture and each lost frame advances the clock by one frame time.
  EXPECT_NEAR(((*got)[1].Stamp - (*got)[0].Stamp).count(), 133333333, 1);
  EXPECT_EQ(rig.Config().FocusDist, 2.0);  // a given focus distance is kept
  EXPECT_EQ(rig.Cam().Ctl[vcCtlExposure].Value, -1300);
  EXPECT_FALSE(rig.Cam().Ctl[vcCtlExposure].Auto);

  const auto gained = rig.Capture({.N = 1, .SetExposure = true, .ExposureLog2 = -6, .Gain = 2});
  ASSERT_TRUE(gained);
  EXPECT_EQ((*gained)[0].Gain, 2);
  EXPECT_EQ(rig.Cam().Ctl[vcCtlGain].Value, 32);
  EXPECT_EQ((*gained)[0].ExposureLog2, -6);
}

TEST(VcSimRig, ExposureFaults) {
  {
    vcSimConfig cfg = quietConfig();
    cfg.Faults.AEDrift = true;
    vcSimRig rig(cfg);
    lockCamera(rig, -600);
    const auto got = rig.Capture({.N = 40});
    ASSERT_TRUE(got);
    double spread = 0;
    for (const vcImage& im : *got) {
      const double t = std::chrono::duration<double>(im.Stamp).count();
      const double drift = 0.12 * std::sin(2 * std::numbers::pi * t / 9) + 0.02 * t / 10;
      EXPECT_NEAR(im.ExposureLog2 - -6, drift, 1e-6);
      spread = std::max(spread, std::abs(drift));
    }
    EXPECT_GT(spread, 0.05);  // the drift shows even under a manual exposure
  }
  {
    vcSimConfig cfg = quietConfig();
    cfg.Faults.IgnoreExposure = true;
    vcSimRig rig(cfg);
    ASSERT_TRUE(rig.Capture({.N = 3}));  // automatic exposure moves away from its start
    const double autoE = (*rig.Capture({.N = 1}))[0].ExposureLog2;
    ASSERT_TRUE(rig.SetControl(vcCtlExposure, -700, true));
    ASSERT_TRUE(rig.SetControl(vcCtlExposure, -300, true));
    EXPECT_EQ(rig.Cam().Ctl[vcCtlExposure].Value, -300);  // accepted and shown
    const auto got = rig.Capture({.N = 2, .SetExposure = true, .ExposureLog2 = -2});
    ASSERT_TRUE(got);
    for (const vcImage& im : *got) {
      // The camera keeps the exposure state it had when it left automatic mode, and says so.
      EXPECT_EQ(im.ExposureLog2, -7);
    }
    EXPECT_NE(autoE, -7);
    EXPECT_EQ(rig.Cam().Ctl[vcCtlExposure].Value, -200);
  }
}

TEST(VcSimRig, PassingPersonCoversItsFramesOnly) {
  vcSimConfig cfg = quietConfig();
  cfg.Faults.PersonFrom = 2;
  cfg.Faults.PersonTo = 5;
  vcSimRig rig(cfg);
  lockCamera(rig);
  const auto got = rig.Capture({.N = 6});
  ASSERT_TRUE(got);
  // Inside the figure the scene light is replaced by a flat 0.45 x ambient + 0.05.
  auto expectCode = [&](int c) {
    const double L = 0.45 * cfg.Ambient[c] + 0.05;
    const double s = L * std::exp2(-5) * cfg.SensorScale + cfg.Pedestal;
    const double v = std::pow(vcSimTrueCRF(s), 1 / 1.15);
    return static_cast<float>(std::round(v * 255));
  };
  const std::int64_t y = 99;  // 0.55 of the height
  const std::int64_t cols[] = {32, 160, 288};  // 10 %, 50 %, 90 % of the width for frames 2, 3, 4
  for (std::int64_t f = 0; f < 6; ++f) {
    const vcImage& im = (*got)[uz(f)];
    for (std::int64_t i = 0; i < 3; ++i) {
      const std::int64_t x = cols[i];
      const bool there = f >= 2 && f < 5 && f - 2 == i;
      for (int c = 0; c < 3; ++c) {
        const float v = im.Pix[uz(3 * (y * 320 + x) + c)];
        if (there) {
          EXPECT_EQ(v, expectCode(c)) << f << " " << x;
        } else if (c == 1) {
          EXPECT_NE(v, expectCode(c)) << f << " " << x;
        }
      }
    }
  }
}

TEST(VcSimRig, LampWarmupDimsEarlyPictures) {
  vcSimConfig cfg = quietConfig();
  cfg.Faults.LampWarmup = true;
  vcSimRig warm(cfg);
  vcSimRig steady(quietConfig());
  for (vcSimRig* r : {&warm, &steady}) {
    lockCamera(*r);
    ASSERT_TRUE(r->Show(solid(*r, 200)));
  }
  const auto a = warm.Capture({.N = 1, .Discard = 2});
  const auto b = steady.Capture({.N = 1, .Discard = 2});
  ASSERT_TRUE(a && b);
  EXPECT_LT(meanOf((*a)[0]), meanOf((*b)[0]) - 1);
}

TEST(VcSimRig, DirectLightOfOneColumnStaysNearIt) {
  vcSimRig& rig = sharedRig();
  const vcSimTruth& t = rig.Truth();
  const vcFrame black = solid(rig, 0);
  const vcImage base = *rig.RenderLinear(black, false, false);
  bool bounceReachesFarther = false;
  const double ss = rig.Config().SSSigma;
  for (std::int64_t col = 10; col < 480; col += 61) {
    vcFrame f = black;
    for (std::int64_t y = 0; y < 270; ++y) f.Set(col, y, 255, 255, 255);
    const vcImage direct = *rig.RenderLinear(f, false, false);
    const vcImage bounced = *rig.RenderLinear(f, false, true);
    int reached = 0;
    for (std::size_t k = 0; k < t.U.size(); ++k) {
      bool gained = false;
      for (int c = 0; c < 3; ++c) gained = gained || direct.Pix[3 * k + uz(c)] > base.Pix[3 * k + uz(c)];
      if (gained) {
        ++reached;
        ASSERT_FALSE(std::isnan(t.U[k]));
        // Opaque surfaces see only their own footprint; translucent ones also the wider scattered share.
        const double reach = rig.Pix()[k].FS > 0 ? 3 + 3 * ss : 3;
        EXPECT_LE(std::abs(t.U[k] - static_cast<float>(col)), reach) << "column " << col << " pixel " << k;
      }
      if (bounced.Pix[3 * k + 1] > direct.Pix[3 * k + 1] && !std::isnan(t.U[k]) &&
          std::abs(t.U[k] - static_cast<float>(col)) > 10) {
        bounceReachesFarther = true;
      }
    }
    EXPECT_GT(reached, 0) << col;
  }
  EXPECT_TRUE(bounceReachesFarther);
}

TEST(VcSimRig, BlackFrameStillGivesTheProjectorBlackLevel) {
  vcSimRig& rig = sharedRig();
  const vcSimConfig cfg = rig.Config();
  const vcFrame black = solid(rig, 0);
  const vcImage dark = *rig.RenderLinear(black, false, false);
  const vcImage withAmb = *rig.RenderLinear(black, true, false);
  EXPECT_TRUE(dark.Linear);
  const auto& pix = rig.Pix();
  const vcSimTruth& t = rig.Truth();
  int checked = 0;
  for (std::size_t k = 0; k < pix.size(); ++k) {
    for (int c = 0; c < 3; ++c) {
      const std::size_t i = 3 * k + uz(c);
      EXPECT_EQ(withAmb.Pix[i], dark.Pix[i] + static_cast<float>(cfg.Ambient[c]) * pix[k].Amb[uz(c)]);
      if (!t.Lit[k]) {
        EXPECT_EQ(dark.Pix[i], 0);
        continue;
      }
      if (pix[k].FS > 0 || pix[k].GS > 0) continue;
      // ProjBlack through the crosstalk row sums and the gains, less vignetting and the picture's edges.
      const double rowSum = cfg.Crosstalk.At(c, 0) + cfg.Crosstalk.At(c, 1) + cfg.Crosstalk.At(c, 2);
      const double full = cfg.ProjBlack * rowSum * pix[k].GD[uz(c)];
      EXPECT_GT(dark.Pix[i], 0.02 * full);
      EXPECT_LE(dark.Pix[i], full * 1.0001);
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000);
  EXPECT_FALSE(rig.RenderLinear(vcNewFrame(2, 2), false, false));
}

TEST(VcSimRig, BounceRecords) {
  vcSimRig& rig = sharedRig();
  const std::vector<vcSimSource> src = rig.bounceSources();
  ASSERT_EQ(src.size(), 7u);  // wall, floor, five faces of the big box; the small box is too small
  EXPECT_FALSE(src[0].finite);
  EXPECT_EQ(src[0].obj, 0);
  EXPECT_EQ(src[1].obj, 1);
  for (std::size_t i = 2; i < 7; ++i) {
    EXPECT_EQ(src[i].obj, 2);
    EXPECT_TRUE(src[i].finite);
    EXPECT_GT(src[i].n.z, -0.5);  // no bottom face
  }
  const auto& recs = rig.BounceRecords();
  ASSERT_FALSE(recs.empty());
  std::int64_t last = -1, run = 0;
  for (std::size_t i = 0; i <= recs.size(); ++i) {
    if (i < recs.size() && recs[i].Idx == last) {
      ++run;
      continue;
    }
    if (last >= 0) {
      EXPECT_TRUE(run == 2 || run == 4) << last;
    }
    if (i == recs.size()) break;
    EXPECT_GT(recs[i].Idx, last);  // ordered by receiving pixel
    EXPECT_GE(recs[i].Sigma, 1.0f);
    last = recs[i].Idx;
    run = 1;
  }
  // In a bare room a wall pixel gets light only from the floor, within 0.6 m of it, and a floor pixel
  // only from the wall, within 0.6 m of it.
  auto bare = std::make_shared<vcSimScene>(*vcSimDefaultScene(1));
  bare->Objs.resize(2);
  vcSimConfig bareCfg = quietConfig();
  bareCfg.CamW = 96;
  bareCfg.CamH = 54;
  bareCfg.Scene = bare;
  vcSimRig room(bareCfg);
  std::set<std::int32_t> receivers;
  for (const vcSimBounce& b : room.BounceRecords()) receivers.insert(b.Idx);
  int wallGets = 0, floorGets = 0;
  for (std::int64_t k = 0; k < 96 * 54; ++k) {
    const auto [ok, P] = room.TruthPoint(k);
    ASSERT_TRUE(ok);
    const bool onWall = room.Truth().Obj[uz(k)] == 1;
    const double h = onWall ? P.z : 3 - P.y;  // height above the other surface
    const bool gets = receivers.count(static_cast<std::int32_t>(k)) > 0;
    if (h > 0.601 || h < 0.0049) {
      EXPECT_FALSE(gets) << k << " " << h;
    }
    if (gets) ++(onWall ? wallGets : floorGets);
  }
  EXPECT_GT(wallGets, 0);
  EXPECT_GT(floorGets, 0);

  vcSimConfig off = quietConfig();
  off.InterReflect = 0;
  off.CamW = 64;
  off.CamH = 36;
  vcSimRig none(off);
  EXPECT_TRUE(none.BounceRecords().empty());
}

TEST(VcSimRig, ProjectorTruth) {
  vcSimRig& rig = sharedRig();
  const vcSimProjTruth& a = rig.ProjTruth();
  const vcSimProjTruth& b = rig.ProjTruth();
  EXPECT_EQ(&a, &b);
  ASSERT_EQ(a.W, 480);
  const vcSimLens proj = rig.ProjLens(), cam = rig.CamLens();
  const vcSimTruth& t = rig.Truth();
  int visible = 0, agree = 0, hiddenFloor = 0;
  for (std::int64_t y = 0; y < a.H; y += 2) {
    for (std::int64_t x = 0; x < a.W; x += 2) {
      const std::size_t k = uz(y * a.W + x);
      if (a.Obj[k] == 0) continue;
      const vcSimRay r = proj.Ray(static_cast<double>(x), static_cast<double>(y));
      const vcVec3 axis{proj.R.m[6], proj.R.m[7], proj.R.m[8]};
      const vcVec3 P = r.O.Add(r.D.Scale(a.Depth[k] / r.D.Dot(axis)));
      const vcSimProjection c = cam.Project(P);
      const bool inPicture = c.Ok && c.U >= -0.5 && c.V >= -0.5 && c.U <= 319.5 && c.V <= 179.5;
      if (!inPicture) {
        EXPECT_FALSE(a.CamVisible[k]);
        continue;
      }
      const std::int64_t cx = std::clamp<std::int64_t>(std::lround(c.U), 0, 319);
      const std::int64_t cy = std::clamp<std::int64_t>(std::lround(c.V), 0, 179);
      const std::int16_t seen = t.Obj[uz(cy * 320 + cx)];
      if (a.CamVisible[k]) {
        ++visible;
        if (seen == a.Obj[k]) ++agree;
      } else if (a.Obj[k] == 2 && seen == 3) {
        ++hiddenFloor;  // floor lit by the projector but hidden from the camera by the box
      }
    }
  }
  EXPECT_GT(visible, 1000);
  EXPECT_GT(agree, visible * 99 / 100);
  EXPECT_GT(hiddenFloor, 0);
}

TEST(VcSimRig, NoisyPicturesRepeatForTheSameSeed) {
  auto run = [](std::uint64_t seed, bool mjpeg) {
    vcSimConfig cfg = vcSmallSimConfig();
    cfg.Seed = seed;
    cfg.MJPEG = mjpeg;
    vcSimRig rig(cfg);
    vcFrame f = vcNewFrame(480, 270);
    for (std::int64_t y = 0; y < 270; ++y) {
      for (std::int64_t x = 0; x < 480; ++x) f.Set(x, y, static_cast<std::uint8_t>((x / 8) % 2 * 255), 128, 0);
    }
    EXPECT_TRUE(rig.Show(f));
    auto pics = rig.Capture({.N = 2, .Discard = 2});
    EXPECT_TRUE(pics);
    return *pics;
  };
  const auto a = run(1, false), b = run(1, false), c = run(2, false);
  EXPECT_EQ(a[0].Pix, b[0].Pix);
  EXPECT_EQ(a[1].Pix, b[1].Pix);
  EXPECT_NE(a[0].Pix, a[1].Pix);  // fresh noise per frame
  EXPECT_NE(a[0].Pix, c[0].Pix);
  for (float v : a[0].Pix) ASSERT_TRUE(v >= 0 && v <= 255 && v == std::round(v));
  const auto j = run(1, true);
  EXPECT_NE(j[0].Pix, a[0].Pix);
  EXPECT_EQ(j[0].Pix, run(1, true)[0].Pix);
}

TEST(VcSimRig, PictureHelpers) {
  // Response curve: clamped ends, 1 maps to 1, darker than plain sRGB in the shadows, rising.
  EXPECT_EQ(vcSimTrueCRF(-1), 0);
  EXPECT_EQ(vcSimTrueCRF(0), 0);
  EXPECT_EQ(vcSimTrueCRF(1), 1);
  EXPECT_EQ(vcSimTrueCRF(2), 1);
  EXPECT_LT(vcSimTrueCRF(0.01), 1.055 * std::pow(0.01, 1 / 2.4) - 0.055);
  for (double x = 0.001; x < 1; x += 0.01) EXPECT_LT(vcSimTrueCRF(x), vcSimTrueCRF(x + 0.001));

  // Blur: a near-zero sigma copies; a flat image stays flat; a spike keeps its sum inside the picture.
  std::vector<float> flat(3 * 7 * 5, 0.25f);
  EXPECT_EQ(vcSimBlur(flat, 7, 5, 0.01), flat);
  for (float v : vcSimBlur(flat, 7, 5, 1.3)) EXPECT_NEAR(v, 0.25f, 1e-6);
  std::vector<float> spike(3 * 15 * 15, 0.0f);
  spike[3 * (7 * 15 + 7)] = 1;
  const std::vector<float> bl = vcSimBlur(spike, 15, 15, 1);
  double sum = 0;
  for (std::size_t i = 0; i < bl.size(); i += 3) sum += bl[i];
  EXPECT_NEAR(sum, 1, 1e-6);

  // Pyramid down to 1 x 1; a footprint half a pixel outside sees only the texels inside.
  std::vector<float> img(3 * 5 * 3, 1.0f);
  const vcSimMip mip = vcSimBuildMip(img, 5, 3);
  ASSERT_EQ(mip.w, (std::vector<std::int64_t>{5, 3, 2, 1}));
  ASSERT_EQ(mip.h, (std::vector<std::int64_t>{3, 2, 1, 1}));
  EXPECT_EQ(mip.lv.back()[0], 1.0f);
  double acc[3] = {0, 0, 0};
  mip.gauss(acc, -0.5, 1, 0, 0, 0, 1);
  EXPECT_NEAR(acc[0], 0.5, 1e-12);
  double line[3] = {0, 0, 0};
  mip.gauss(line, 2, 1, 0, 0, 1, 1);  // no spread along x: still a finite sample of the flat image
  EXPECT_TRUE(std::isfinite(line[0]));
  EXPECT_GT(line[0], 0.7);  // the outer taps in y fall partly off this 3-row image
  double far[3] = {0, 0, 0};
  mip.gauss(far, 1e300, std::nan(""), 4, 0, 4, 1);
  EXPECT_EQ(far[0], 0);

  // JPEG artefacts: out-of-range qualities act as 75; a flat block survives; values stay whole codes.
  vcImage pic = vcNewImage(13, 11);
  for (std::size_t i = 0; i < pic.Pix.size(); ++i) pic.Pix[i] = static_cast<float>((i * 37) % 256);
  vcImage q75 = pic, q0 = pic, q101 = pic;
  vcSimMJPEG(q75, 75);
  vcSimMJPEG(q0, 0);
  vcSimMJPEG(q101, 101);
  EXPECT_EQ(q0.Pix, q75.Pix);
  EXPECT_EQ(q101.Pix, q75.Pix);
  EXPECT_NE(q75.Pix, pic.Pix);
  for (float v : q75.Pix) ASSERT_TRUE(v >= 0 && v <= 255 && v == std::round(v));
  vcImage even = vcNewImage(8, 8);
  std::fill(even.Pix.begin(), even.Pix.end(), 77.0f);
  const std::vector<float> before = even.Pix;
  vcSimMJPEG(even, 100);
  EXPECT_EQ(even.Pix, before);
}

// Rendering a frame runs outside the rig's lock while another thread captures; first calls for the
// projector truth from two threads get one record.
TEST(VcSimRigConcurrency, ShowWhileCapturing) {
  vcSimConfig cfg = vcSmallSimConfig();
  cfg.CamW = 64;
  cfg.CamH = 36;
  cfg.ProjW = 96;
  cfg.ProjH = 54;
  vcSimRig rig(cfg);
  const vcSimProjTruth* seen[2] = {nullptr, nullptr};
  std::thread shower([&] {
    seen[0] = &rig.ProjTruth();
    for (int i = 0; i < 20; ++i) {
      vcFrame f = vcNewFrame(96, 54);
      f.Fill(static_cast<std::uint8_t>(i * 12), 0, 0);
      EXPECT_TRUE(rig.Show(f));
    }
  });
  std::int64_t lastSeq = -1;
  seen[1] = &rig.ProjTruth();
  for (int i = 0; i < 20; ++i) {
    const auto got = rig.Capture({.N = 2});
    ASSERT_TRUE(got);
    for (const vcImage& im : *got) {
      EXPECT_GT(im.Seq, lastSeq);
      lastSeq = im.Seq;
    }
  }
  shower.join();
  EXPECT_EQ(seen[0], seen[1]);
}

}  // namespace
}  // namespace lw
