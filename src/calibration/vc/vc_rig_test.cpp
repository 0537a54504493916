#include "calibration/vc/vc_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "base/row_dispatch.h"

namespace lw {
namespace {

TEST(VcRig, ControlNames) {
  const std::pair<int, const char*> cases[] = {
      {0, "exposure"},   {1, "gain"},        {2, "white_balance"}, {3, "focus"},
      {4, "sharpness"},  {5, "backlight"},   {6, "gamma"},         {7, "power_line"},
      {8, "brightness"}, {9, "contrast"},    {10, "saturation"},   {-1, "control?"},
      {11, "control?"},  {1000, "control?"},
  };
  for (const auto& [v, name] : cases) EXPECT_EQ(vcCtlString(static_cast<vcCtl>(v)), name) << v;
}

TEST(VcRig, ControlUnitConversions) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<double, std::int64_t> exposure[] = {
      {-5, -500}, {-4.125, -413}, {4.125, 413}, {0.004, 0}, {-0.004, 0}, {0.005, 1}, {-0.005, -1},
      {nan, 0},   {1e300, std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& [e, want] : exposure) EXPECT_EQ(vcExposureCtl(e), want) << e;
  EXPECT_EQ(vcExposureLog2(-500), -5);
  EXPECT_EQ(vcExposureLog2(vcExposureCtl(-7.5)), -7.5);

  const std::pair<double, std::int64_t> gain[] = {{1, 0}, {2, 32}, {0.5, 0}, {1.5, 16}, {-1e300, 0}, {nan, 0}};
  for (const auto& [g, want] : gain) EXPECT_EQ(vcGainCtl(g), want) << g;
  EXPECT_EQ(vcGainLinear(16), 1.5);
  EXPECT_EQ(vcGainLinear(0), 1);
}

TEST(VcRig, NoiseVarianceHasAFloorAndIgnoresNegativeLevels) {
  vcNoiseModel zero;
  EXPECT_EQ(zero.Var(0, 0.5), 1e-12);
  vcNoiseModel m;
  m.A = {2, 3, 4, 3};
  m.B = {0.5, 0.25, 0.125, 0.25};
  EXPECT_EQ(m.Var(0, 0.5), 1.5);
  EXPECT_EQ(m.Var(3, 2), 6.25);
  EXPECT_EQ(m.Var(1, -4), 0.25);  // a negative level counts as 0
  m.B[2] = -1;
  EXPECT_EQ(m.Var(2, 0), 1e-12);
  EXPECT_EQ(m.Var(2, std::numeric_limits<double>::quiet_NaN()), 1e-12);
  EXPECT_THROW(m.Var(4, 1), std::out_of_range);
}

TEST(VcRig, FrameAndImageAccess) {
  vcFrame f = vcNewFrame(4, 3);
  ASSERT_EQ(f.Pix.size(), 36u);
  f.Fill(1, 2, 3);
  f.Set(3, 2, 200, 100, 50);
  EXPECT_EQ(f.At(3, 2), (vcRGB8{200, 100, 50}));
  EXPECT_EQ(f.Pix[3 * (2 * 4 + 3)], 200);
  EXPECT_EQ(f.At(0, 0), (vcRGB8{1, 2, 3}));
  const std::vector<std::uint8_t> before = f.Pix;
  for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 3}}) f.Set(x, y, 9, 9, 9);
  EXPECT_EQ(f.Pix, before);
  EXPECT_THROW(f.At(4, 0), std::out_of_range);
  EXPECT_EQ(vcNewFrame(-2, 5).Pix.size(), 0u);

  vcImage im = vcNewImage(2, 1);
  EXPECT_FALSE(im.Linear);
  EXPECT_EQ(im.Gain, 0);
  im.Pix = {0, 0, 0, 10, 20, 30};
  EXPECT_EQ(im.Luma(1), 0.2126f * 10.0f + 0.7152f * 20.0f + 0.0722f * 30.0f);
  EXPECT_THROW(im.Luma(2), std::out_of_range);
}

TEST(VcRig, ErrorsWrapWithDetailAndStayRecognisable) {
  for (const Error* e : {&vcErrNoCamera, &vcErrRefused, &vcErrNotOffered, &vcErrRigClosed, &vcErrCameraGone}) {
    EXPECT_EQ(e->message().rfind("vc: ", 0), 0u) << e->message();
  }
  const Error wrapped = vcWrapErr(vcErrRefused, "exposure stayed automatic");
  EXPECT_EQ(wrapped.message(), "vc: camera refused the control (exposure stayed automatic)");
  EXPECT_TRUE(errorIs(wrapped, vcErrRefused));
  EXPECT_FALSE(errorIs(wrapped, vcErrNotOffered));
  EXPECT_TRUE(errorIs(vcWrapErr(wrapped, "again"), vcErrRefused));
}

// A rig offering only the core operations, and one offering the raw-control extensions too.
class CoreRig : public vcRig {
 public:
  vcCamCaps Cam() override { return {}; }
  Result<std::vector<vcImage>> Capture(const vcCapReq&) override { return fail(vcErrRigClosed); }
  std::chrono::nanoseconds Latency() override { return std::chrono::milliseconds(100); }
  vcProjSize ProjSize() override { return {8, 6}; }
  Status SetControl(vcCtl, std::int64_t, bool) override { return fail(vcErrNotOffered); }
  Status Show(const vcFrame&) override { return {}; }
};
class RawRig : public CoreRig, public vcRawSnapshot, public vcRawRig {
 public:
  std::array<vcRawCtl, vcCtlCount> RawControls() override { return {}; }
  std::string RestoreIdentity() override { return "cam-1"; }
  Status SetControlRaw(vcCtl, std::int32_t, std::int32_t) override { return {}; }
};

TEST(VcRig, OptionalExtensionsAreFoundAtRunTime) {
  CoreRig core;
  RawRig raw;
  EXPECT_EQ(vcAsRawSnapshot(core), nullptr);
  EXPECT_EQ(vcAsRawRig(core), nullptr);
  vcRig& asRig = raw;
  ASSERT_NE(vcAsRawSnapshot(asRig), nullptr);
  EXPECT_EQ(vcAsRawSnapshot(asRig)->RestoreIdentity(), "cam-1");
  EXPECT_NE(vcAsRawRig(asRig), nullptr);
}

TEST(VcRig, RowBands) {
  struct Case {
    std::int64_t rows, workers;
    std::vector<vcRowBand> want;
  };
  const Case cases[] = {
      {0, 8, {{0, 0}}},
      {-3, 8, {{0, -3}}},
      {1, 8, {{0, 1}}},
      {10, 1, {{0, 10}}},
      {3, 8, {{0, 1}, {1, 2}, {2, 3}}},
      {5, 4, {{0, 2}, {2, 4}, {4, 5}}},
      {1080, 15, {}},
  };
  for (const Case& c : cases) {
    const auto bands = vcRowBands(c.rows, c.workers);
    if (!c.want.empty()) {
      EXPECT_EQ(bands, c.want) << c.rows << " rows on " << c.workers;
      continue;
    }
    // Contiguous cover of every row, no band larger than ceil(rows / workers).
    ASSERT_FALSE(bands.empty());
    EXPECT_EQ(bands.front().Y0, 0);
    EXPECT_EQ(bands.back().Y1, c.rows);
    for (std::size_t i = 0; i < bands.size(); ++i) {
      EXPECT_LE(bands[i].Y1 - bands[i].Y0, (c.rows + c.workers - 1) / c.workers);
      if (i > 0) {
        EXPECT_EQ(bands[i].Y0, bands[i - 1].Y1);
      }
    }
  }
}

TEST(VcRigConcurrency, ParallelRowsRunsEachBandOnce) {
  int calls = 0;
  vcParallelRows(0, [&](std::int64_t y0, std::int64_t y1) {
    ++calls;
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(y1, 0);
  });
  EXPECT_EQ(calls, 1);

  // The bands of the processor count, each run once (on the pool's workers), every row covered once.
  for (std::int64_t rows : {1, 97, 1080}) {
    std::mutex mu;
    std::vector<vcRowBand> ran;
    std::vector<int> seen(static_cast<std::size_t>(rows), 0);
    vcParallelRows(rows, [&](std::int64_t y0, std::int64_t y1) {
      for (std::int64_t y = y0; y < y1; ++y) ++seen[static_cast<std::size_t>(y)];
      std::lock_guard lk(mu);
      ran.push_back({y0, y1});
    });
    EXPECT_EQ(seen, std::vector<int>(static_cast<std::size_t>(rows), 1));
    std::sort(ran.begin(), ran.end(), [](const vcRowBand& a, const vcRowBand& b) { return a.Y0 < b.Y0; });
    EXPECT_EQ(ran, vcRowBands(rows, RowDispatcher::shared().processors()));
  }
}

}  // namespace
}  // namespace lw
