#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/math_constants.h"

#include "calibration/vc/vc_sim_named.h"
#include "calibration/vc/vc_sim_rig.h"
#include "calibration/vc/vc_stage_json.h"
#include "testing/vc_stage_run.h"

namespace lw {
namespace {

using testing::Accuracy;
using testing::cam2projAccuracy;
using testing::proj2camExcess;

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

// A named rig at a quarter of the test size, for tests of decisions rather than accuracy.
vcSimConfig smallRig(vcNamedRig r) {
  vcSimConfig c = vcNamedRigConfig(r, false);
  c.CamW = 320;
  c.CamH = 180;
  c.ProjW = 480;
  c.ProjH = 270;
  return c;
}

// Stages 1 to 3 on a named rig at test size with noise, dropped frames, exposure drift and lamp warm-up.
void checkAccuracy(vcNamedRig named, bool mjpeg) {
  vcSimConfig cfg = vcNamedRigConfig(named, false);
  cfg.MJPEG = mjpeg;
  cfg.Faults.DropProb = 0.05;
  cfg.Faults.AEDrift = true;
  cfg.Faults.LampWarmup = true;
  vcSimRig rig(cfg);
  testing::FakeRunWrapper run(rig);
  // Fewer coach frames, and pictures from the long exposure alone (short exposures are tested on their own),
  // so that the run stays affordable under the sanitizers.
  vcCaptureOpts capture;
  capture.NoHDR = true;
  const testing::StagesRun r = testing::runStages(run, testing::quickCoachOpts(), capture);
  ASSERT_FALSE(r.Err) << "stage " << r.Stage << ": " << r.Err->message();
  const Accuracy a = cam2projAccuracy(rig, *r.LUTs);
  double worstP2C = 0;
  const double excess = proj2camExcess(rig, *r.LUTs, &worstP2C);
  ::testing::Test::RecordProperty("rms_px", std::to_string(a.rms));
  ::testing::Test::RecordProperty("median_px", std::to_string(a.median));
  ::testing::Test::RecordProperty("worst_px", std::to_string(a.worst));
  ::testing::Test::RecordProperty("excess_px", std::to_string(excess));
  std::printf("%s mjpeg %d: Cam2Proj rms %.4f median %.4f worst %.3f over %lld px; Proj2Cam excess %.4f worst %.3f; "
              "covered %.3f; lamp corr %.4f gain corr %.4f\n",
              std::string(vcNamedRigName(named)).c_str(), mjpeg, a.rms, a.median, a.worst,
              static_cast<long long>(a.n), excess, worstP2C, r.LUTs->Covered, r.Capture.MaxLampCorr,
              r.Capture.MaxGainCorr);
  EXPECT_GT(a.n, rig.Truth().W * rig.Truth().H / 4);
  EXPECT_LE(a.rms, 0.25);
  EXPECT_LE(excess, 0.5);
  // The lamp warms up and the exposure wanders: both are measured and corrected, the references dense.
  EXPECT_TRUE(r.Coach.Stability.CamDrift);
  EXPECT_EQ(r.Capture.RefEvery, 6);
  EXPECT_GT(r.Capture.MaxLampCorr, 0.005);
  EXPECT_GT(r.LUTs->Covered, 0.05);
}

TEST(VcStages, DefaultRoomAccuracy) { checkAccuracy(vcNamedRig::DefaultRoom, false); }
TEST(VcStages, CornerAndBoxAccuracyWithMJPEG) { checkAccuracy(vcNamedRig::CornerAndBox, true); }


std::string goldenPath() { return std::string(LW_SOURCE_DIR) + "/src/calibration/vc/testdata/coach_default_room.json"; }

TEST(VcStages, CoachMeasuresTheCamera) {
  // Without bounce light, so that the lit mask can be held against the pixels the projector lights directly.
  vcSimConfig cfg = smallRig(vcNamedRig::DefaultRoom);
  cfg.InterReflect = 0;
  vcSimRig rig(cfg);
  vcSetRowWorkersForTesting(4);
  vcCoachResult res;
  const Status st = vcRunCameraCoach(rig, {}, res);
  vcSetRowWorkersForTesting(0);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(res.SettleFrames, 3);
  ASSERT_EQ(res.Controls.size(), 8u);
  EXPECT_EQ(res.Controls[6].Ctl, "exposure");
  EXPECT_EQ(res.Controls[6].Status, "locked");
  EXPECT_FALSE(res.FrozenAuto);
  EXPECT_EQ(res.GradeCap, vcGradePrecise);
  EXPECT_NEAR(res.ExposureRatio, 4, 0.4);
  std::int64_t lit = 0;
  for (bool b : rig.Truth().Lit) lit += b ? 1 : 0;
  EXPECT_NEAR(res.LitFraction, static_cast<double>(lit) / static_cast<double>(rig.Truth().Lit.size()), 0.02);
  EXPECT_TRUE(res.FocusLocked);
  EXPECT_NEAR(static_cast<double>(res.FocusValue), 140, 4);
  ASSERT_TRUE(res.CRF);
  EXPECT_EQ(res.CRF->Method, "debevec");
  // Light is what lies above the camera's black pedestal.
  const double ped = cfg.Pedestal, top = testing::simSensorForCode(255) - ped;
  for (int c = 0; c < 3; ++c) {
    for (int z = 60; z <= 250; ++z) {
      const double want = (testing::simSensorForCode(z) - ped) / top;
      ASSERT_NEAR(res.CRF->Lin[uz(c)][uz(z)] / want, 1, 0.05) << "channel " << c << " code " << z;
    }
  }
  EXPECT_GE(res.FramesPerPat, 2);
  EXPECT_LE(res.FramesPerPat, 8);
  EXPECT_FALSE(res.Stability.CamDrift);
  EXPECT_FALSE(res.Stability.LampDrift);

  auto text = json::marshal(res, {.indent = 1});
  ASSERT_TRUE(text) << text.error().message();
  if (std::getenv("LW_WRITE_GOLDEN")) std::ofstream(goldenPath()) << *text;
  std::ifstream in(goldenPath());
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(*text, golden.str());
}

// Coach runs on a camera with one fault each: what the coach concludes and how geometry capture follows.
TEST(VcStages, CameraFaults) {
  {
    vcSimConfig cfg = smallRig(vcNamedRig::DefaultRoom);
    cfg.Faults.IgnoreExposure = true;
    vcSimRig rig(cfg);
    testing::FakeRunWrapper run(rig);
    vcCoachResult res;
    ASSERT_TRUE(vcRunCameraCoach(run, testing::quickCoachOpts(), res));
    EXPECT_EQ(res.Controls[6].Status, "ignored");
    EXPECT_TRUE(res.Controls[6].Note.starts_with("accepted but not applied: 2-stop change gave "));
    EXPECT_TRUE(res.FrozenAuto);
    EXPECT_EQ(res.GradeCap, vcGradeGood);
    EXPECT_EQ(res.FramesPerPat % 3, 0);
    EXPECT_GE(res.FramesPerPat, 6);
    EXPECT_EQ(res.CRF->Method, "srgb-assumed");
    // Geometry capture follows with three times the frames and a reference every 3 patterns; the run is
    // cancelled a little way in and ends with the wrapper's refusal.
    run.cancelAfterCaptures(40);
    vcCaptureStats st;
    auto d = vcRunGeometryCapture(run, &res, {}, st);
    ASSERT_FALSE(d);
    EXPECT_TRUE(errorIs(d.error(), vcErrRunStopped));
    EXPECT_EQ(st.RefEvery, 3);
    EXPECT_EQ(st.FramesPerPat, res.FramesPerPat);
    EXPECT_GT(st.DriftRefs, 0);
  }
  {
    vcSimConfig cfg = smallRig(vcNamedRig::DefaultRoom);
    cfg.NotOffered[vcCtlExposure] = true;
    vcSimRig rig(cfg);
    vcCoachResult res;
    ASSERT_TRUE(vcRunCameraCoach(rig, testing::quickCoachOpts(), res));
    EXPECT_EQ(res.Controls[6].Status, "not offered");
    EXPECT_TRUE(res.FrozenAuto);
    EXPECT_TRUE(std::isnan(res.ExpLong));
    EXPECT_TRUE(std::isnan(res.ExpShort));
    auto text = json::marshal(res);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"exp_long_log2\":null,\"exp_short_log2\":null"), std::string::npos);
    EXPECT_NE(text->find("camera response assumed sRGB (exposure not settable)"), std::string::npos);
  }
  const struct {
    bool ae, lamp;
  } drift[] = {{true, false}, {false, true}};
  for (const auto& d : drift) {
    vcSimConfig cfg = smallRig(vcNamedRig::DefaultRoom);
    cfg.Faults.AEDrift = d.ae;
    cfg.Faults.LampWarmup = d.lamp;
    vcSimRig rig(cfg);
    vcCoachResult res;
    ASSERT_TRUE(vcRunCameraCoach(rig, testing::quickCoachOpts(), res));
    EXPECT_EQ(res.Stability.CamDrift, d.ae);
    EXPECT_EQ(res.Stability.LampDrift, d.lamp);
  }
}

TEST(VcStages, NoProjectorLightEndsStageTwo) {
  for (const bool turnedAway : {false, true}) {
    vcSimConfig cfg = smallRig(vcNamedRig::DefaultRoom);
    if (turnedAway) {
      cfg.CamPose = vcSimCameraTurned(kPi);  // looking back into the room, away from the wall
    } else {
      cfg.Faults.ProjectorOff = true;
    }
    vcSimRig rig(cfg);
    testing::FakeRunWrapper run(rig);
    vcCoachResult res;
    ASSERT_TRUE(vcRunCameraCoach(run, testing::quickCoachOpts(), res));
    const std::int64_t before = run.shows();
    // Only flat black and white reference frames may follow the coach.
    bool coded = false;
    run.onShow = [&](const vcFrame& f) {
      const bool flat = std::all_of(f.Pix.begin(), f.Pix.end(), [&](std::uint8_t b) { return b == f.Pix[0]; });
      coded = coded || !flat || (f.Pix[0] != 0 && f.Pix[0] != 255);
    };
    vcCaptureStats st;
    auto d = vcRunGeometryCapture(run, &res, {}, st);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().message(),
              "vc: no projector light reached the camera (0 lit pixels in the black/white reference) - check the "
              "projector is on and pointed so its image lands inside the camera view, the lens is uncovered, and "
              "the room light is not washing the pattern out; nothing was measured");
    EXPECT_FALSE(coded) << "turned away " << turnedAway;
    EXPECT_GE(run.shows() - before, 2);
    EXPECT_EQ(run.shows() - before, 2 * (1 + st.PairRetries));
    EXPECT_EQ(st.Patterns, 0);
  }
}

TEST(VcStages, PersonWalkingThrough) {
  vcSimConfig cfg = vcNamedRigConfig(vcNamedRig::DefaultRoom, false);
  // The person walks slowly across the picture while coded patterns are captured between two drift references
  // (with the quick coach and long exposures only, the coach ends at frame 195 and the fourth and fifth drift
  // references start near frames 430 and 570).
  cfg.Faults.PersonFrom = 445;
  cfg.Faults.PersonTo = 545;
  vcSimRig rig(cfg);
  testing::FakeRunWrapper run(rig);
  vcCaptureOpts capture;
  capture.NoHDR = true;
  const testing::StagesRun r = testing::runStages(run, testing::quickCoachOpts(), capture);
  ASSERT_FALSE(r.Err) << "stage " << r.Stage << ": " << r.Err->message();
  EXPECT_GT(r.Capture.PairRetries, 0);
  EXPECT_GT(r.Capture.Unresolved, 0);
  // The person never reaches the top 13 % of the picture: there the decode keeps its accuracy.
  const Accuracy a = cam2projAccuracy(rig, *r.LUTs, rig.Truth().H * 12 / 100);
  std::printf("person: pair retries %lld unresolved %lld; rms above the person %.4f over %lld px\n",
              static_cast<long long>(r.Capture.PairRetries), static_cast<long long>(r.Capture.Unresolved), a.rms,
              static_cast<long long>(a.n));
  EXPECT_GT(a.n, 1000);
  EXPECT_LE(a.rms, 0.25);
}

}  // namespace
}  // namespace lw
