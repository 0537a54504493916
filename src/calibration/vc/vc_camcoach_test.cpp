#include "calibration/vc/vc_camcoach.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calibration/vc/vc_sim_rig.h"
#include "calibration/vc/vc_stage_json.h"
#include "testing/vc_fake_rig.h"
#include "testing/vc_stage_run.h"

namespace lw {
namespace {

using testing::FakeCamRig;

TEST(VcCoachModes, PickModes) {
  const struct {
    std::vector<vcCamMode> modes;
    std::int64_t meas, live;
  } cases[] = {
      {{}, -1, -1},
      {{{640, 480, 30, "RGB3", false}, {1920, 1080, 30, "MJPG", true}}, -1, -1},
      {{{1920, 1080, 30, "MJPG", false}, {1920, 1080, 30, "yuy2", false}}, 1, 1},
      {{{1280, 720, 30, "YUY2", false}, {1280, 720, 30, "YUY2", false}}, 0, 0},
      {{{2560, 1440, 30, "NV12", false}, {1280, 720, 30, "MJPG", false}, {3840, 2160, 4, "YUY2", false}}, 0, 1},
      {{{1920, 1080, 5, "YUY2", false}, {640, 480, 15, "YUY2", false}}, 0, 0},
  };
  for (const auto& c : cases) {
    const vcModePick p = vcPickModes(c.modes);
    EXPECT_EQ(p.Meas, c.meas);
    EXPECT_EQ(p.Live, c.live);
    ASSERT_GE(p.Log.size(), c.modes.size());
  }
  const vcModePick p = vcPickModes({{1920, 1080, 30, "MJPG", true}, {1280, 720, 29.97, "YUY2", false}});
  EXPECT_EQ(p.Log, (std::vector<std::string>{
                       "mode 0: 1920x1080 @ 30 fps MJPG (emulated: reported and delivered disagree; never chosen)",
                       "mode 1: 1280x720 @ 30 fps YUY2", "measurement mode: 1", "live mode: 1"}));
}

TEST(VcCoachControls, LockControlStatuses) {
  const struct {
    std::int64_t step, readBack;
    bool staysAuto, offered;
    std::optional<Error> err;
    const char* status;
    const char* note;
  } cases[] = {
      {10, 105, false, true, {}, "locked", "n"},
      {10, 120, false, true, {}, "locked", "n (read back 120)"},
      {1, 101, false, true, {}, "locked", "n (read back 101)"},
      {1, 100, true, true, {}, "refused", "n (read back as auto)"},
      {1, 100, false, false, {}, "not offered", "n"},
      {1, 100, false, true, vcWrapErr(vcErrNotOffered, "driver"), "not offered", "n"},
      {1, 100, false, true, vcErrRefused, "refused", "n"},
      {1, 100, false, true, Error("vc: busy"), "refused", "n vc: busy"},
  };
  for (const auto& c : cases) {
    FakeCamRig rig;
    rig.caps.Ctl[vcCtlFocus].Step = c.step;
    rig.caps.Ctl[vcCtlFocus].Offered = c.offered;
    rig.readBack[vcCtlFocus] = c.readBack;
    rig.staysAuto[vcCtlFocus] = c.staysAuto;
    if (c.err) rig.setError[vcCtlFocus] = *c.err;
    const vcCtlLog l = vcLockControl(rig, vcCtlFocus, 100, "n");
    EXPECT_EQ(l.Ctl, "focus");
    EXPECT_EQ(l.Want, 100);
    EXPECT_EQ(l.Status, c.status) << c.note;
    EXPECT_EQ(l.Note, c.note);
  }
}

// A rig with the raw extensions, whose identity a test can change.
class RawRig final : public FakeCamRig, public vcRawSnapshot, public vcRawRig {
 public:
  std::string identity = "cam-1";
  std::int64_t rawCalls = 0;
  std::array<vcRawCtl, vcCtlCount> RawControls() override {
    std::array<vcRawCtl, vcCtlCount> r{};
    for (auto& c : r) c = {true, 7, 2};
    return r;
  }
  std::string RestoreIdentity() override { return identity; }
  Status SetControlRaw(vcCtl, std::int32_t, std::int32_t) override {
    ++rawCalls;
    return {};
  }
};

TEST(VcCoachControls, SnapshotAndRestore) {
  {
    // Every control of the simulated rig goes back to its snapshot.
    vcSimConfig cfg = vcSmallSimConfig();
    vcSimRig sim(cfg);
    const vcRestoreBlock b = vcSnapshotControls(sim);
    EXPECT_FALSE(b.Raw);
    EXPECT_TRUE(b.Identity.empty());
    for (int c = 0; c < vcCtlCount; ++c) {
      const vcCtlInfo& i = b.Ctl[static_cast<std::size_t>(c)];
      (void)sim.SetControl(static_cast<vcCtl>(c), i.Max, true);
    }
    EXPECT_NE(sim.Cam().Ctl, b.Ctl);
    EXPECT_TRUE(vcRestoreControls(sim, b).empty());
    // Automatic controls are automatic again (their value is the camera's own); manual ones at their value.
    const vcCamCaps after = sim.Cam();
    for (int c = 0; c < vcCtlCount; ++c) {
      const vcCtlInfo& want = b.Ctl[static_cast<std::size_t>(c)];
      const vcCtlInfo& got = after.Ctl[static_cast<std::size_t>(c)];
      EXPECT_EQ(got.Auto, want.Auto) << c;
      if (!want.Auto) EXPECT_EQ(got.Value, want.Value) << c;
    }
  }
  {
    RawRig rig;
    const vcRestoreBlock b = vcSnapshotControls(rig);
    ASSERT_TRUE(b.Raw);
    EXPECT_EQ(b.Identity, "cam-1");
    rig.identity = "cam-2";
    const auto errs = vcRestoreControls(rig, b);
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].message(),
              "raw camera recovery is missing or belongs to a different/anonymous camera; original record retained");
    EXPECT_EQ(rig.setCalls + rig.rawCalls, 0);
    // Nothing offered: nothing to do, whatever the identity.
    vcRestoreBlock none = b;
    for (auto& c : none.Ctl) c.Offered = false;
    EXPECT_TRUE(vcRestoreControls(rig, none).empty());
    rig.identity = "cam-1";
    vcRestoreBlock partial = b;
    (*partial.Raw)[vcCtlGain].Offered = false;
    const auto e2 = vcRestoreControls(rig, partial);
    ASSERT_EQ(e2.size(), 1u);
    EXPECT_EQ(e2[0].message(), "gain: original raw control state missing; normalized fallback refused");
    EXPECT_EQ(rig.rawCalls, vcCtlCount - 1);
    EXPECT_EQ(rig.setCalls, 0);
  }
}

TEST(VcCoachControls, RecoveryBlockIsReadStrictly) {
  vcRestoreBlock b;
  b.Raw.emplace();
  for (auto& r : *b.Raw) r = {true, 3, 2};
  b.Identity = "cam";
  b.Mode = 2;
  for (auto& c : b.Ctl) c = {true, 0, 100, 1, 50, 60, false, true, true};
  auto text = json::marshal(b);
  ASSERT_TRUE(text);
  auto ok = vcDecodeRestoreBlock(*text);
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ(ok->Ctl, b.Ctl);
  EXPECT_EQ(*ok->Raw, *b.Raw);

  vcRestoreBlock wide = b;
  wide.Ctl[vcCtlFocus].Value = 500;
  auto clamped = vcDecodeRestoreBlock(*json::marshal(wide));
  ASSERT_TRUE(clamped);
  EXPECT_EQ(clamped->Ctl[vcCtlFocus].Value, 100);

  vcRestoreBlock flags = b;
  (*flags.Raw)[3].Flags = 3;
  const std::string bad[] = {
      *json::marshal(flags),
      text->substr(0, text->size() - 1),
      "{\"mode\":1,\"ctl\":[],\"extra\":1}",
      "{\"mode\":\"x\"}",
  };
  for (const auto& t : bad) EXPECT_FALSE(vcDecodeRestoreBlock(t)) << t;
}

TEST(VcCoachMeasures, PhotonTransferFit) {
  std::vector<double> m, v;
  EXPECT_EQ(vcFitPhotonTransfer(m, v), (std::pair<double, double>{0, 1e-6}));
  // A straight line of noise over 40 bins of 10 samples.
  for (int i = 0; i < 400; ++i) {
    m.push_back(i / 400.0);
    v.push_back(0.002 * (i / 400.0) + 1e-4);
  }
  auto [A, B] = vcFitPhotonTransfer(m, v);
  EXPECT_NEAR(A, 0.002, 1e-5);
  EXPECT_NEAR(B, 1e-4, 1e-5);
  // Falling noise: flat at the weighted mean variance.
  std::vector<double> fall(v.rbegin(), v.rend());
  std::tie(A, B) = vcFitPhotonTransfer(m, fall);
  EXPECT_EQ(A, 0);
  EXPECT_NEAR(B, 0.001 + 1e-4, 2e-5);
  // All means on one value: bin 0, no slope.
  std::tie(A, B) = vcFitPhotonTransfer(std::vector<double>(20, 0.5), std::vector<double>(20, 3e-4));
  EXPECT_EQ(A, 0);
  EXPECT_NEAR(B, 3e-4, 1e-12);
  // Fewer than 8 samples in every bin.
  std::tie(A, B) = vcFitPhotonTransfer({0, 0.5, 1}, {1, 1, 1});
  EXPECT_EQ(B, 1e-6);
}

TEST(VcCoachMeasures, FlickerSnapAndStatistics) {
  EXPECT_NEAR(vcSnap120(-5, -13), std::log2(3.0 / 120), 1e-12);
  EXPECT_NEAR(vcSnap120(std::log2(1.0 / 64), -13), std::log2(1.0 / 120), 1e-12);
  EXPECT_EQ(vcSnap120(std::log2(1.0 / 200), -13), std::log2(1.0 / 200));
  EXPECT_EQ(vcSnap120(std::log2(1.0 / 64), -6), std::log2(1.0 / 64));  // the snap would fall below the floor
  vcImage im = vcNewImage(10, 10);
  for (std::int64_t i = 0; i < 100; ++i) im.Pix[static_cast<std::size_t>(3 * i + 1)] = static_cast<float>(i);
  EXPECT_EQ(vcPctMaxChan(im, 99.5), 99);
  EXPECT_EQ(vcPctMaxChan(im, 50), 49);
  EXPECT_EQ(vcLaplacianVar(vcNewImage(10, 10), nullptr), 0);
  EXPECT_FALSE(vcAvgImages({vcNewImage(2, 2), vcNewImage(3, 2)}));
}

TEST(VcCoachMeasures, Latency) {
  for (const auto& [lat, settle] : {std::pair<std::int64_t, std::int64_t>{0, 1}, {2, 3}, {-1, 4}}) {
    FakeCamRig rig;
    rig.latency = std::max<std::int64_t>(lat, 0);
    if (lat < 0) rig.pixel = [](const FakeCamRig::View&) { return 100.0f; };
    vcCoachResult res;
    vcCoach co(rig, res);
    ASSERT_TRUE(co.latency(5));
    EXPECT_EQ(co.settle, settle) << lat;
    EXPECT_EQ(res.SettleFrames, settle);
    if (lat < 0) {
      EXPECT_TRUE(res.LatencyFrames.empty());
      EXPECT_EQ(res.Notes, (std::vector<std::string>{"latency could not be measured (no visible change): settle 4 frames"}));
    } else {
      EXPECT_EQ(res.LatencyFrames, std::vector<std::int64_t>(10, lat));
    }
  }
}

// Wherever the run is cancelled, stages 1 and 2 end with the wrapper's refusal: no fallback (response curve,
// frames per pattern) absorbs it.
TEST(VcCoachStage, CancellationIsNeverSwallowed) {
  std::int64_t total = 0;
  {
    FakeCamRig rig;
    testing::FakeRunWrapper run(rig);
    vcCoachResult res;
    ASSERT_TRUE(vcRunCameraCoach(run, {}, res));
    EXPECT_TRUE(res.CRF);
    total = run.captures();
    vcCaptureStats st;
    ASSERT_TRUE(vcRunGeometryCapture(run, &res, {}, st));
    total = run.captures();
  }
  ASSERT_GT(total, 50);
  for (std::int64_t c = 0; c < total; ++c) {
    FakeCamRig rig;
    testing::FakeRunWrapper run(rig);
    run.cancelAfterCaptures(c);
    vcCoachResult res;
    Status st = vcRunCameraCoach(run, {}, res);
    if (st) {
      vcCaptureStats cs;
      auto d = vcRunGeometryCapture(run, &res, {}, cs);
      ASSERT_FALSE(d) << "cancelled after " << c << " captures";
      st = fail(d.error());
    }
    ASSERT_TRUE(errorIs(st.error(), vcErrRunStopped)) << c << ": " << st.error().message();
  }
}

}  // namespace
}  // namespace lw
