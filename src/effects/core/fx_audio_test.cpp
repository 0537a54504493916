#include "effects/core/fx_audio.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace lw {
namespace {

constexpr std::int64_t kNow = 1'800'000'000'000'000'000;
constexpr std::int64_t ms(double x) { return static_cast<std::int64_t>(x * 1'000'000); }

TEST(FxAudio, QuietPhaseAndTempo) {
  fxAudioFeed f;
  struct Case {
    double t, micBPM, tapBPM, wantBPM, wantPhase;
  } cases[] = {
      {1.25, 0, 0, 120, 0.5},  {-0.25, 0, 0, 120, 0.5}, {0.5, 0, 90, 90, 0.75},
      {0.5, 60, 90, 60, 0.5},  {0.5, -3, -1, 120, 0},   {0.5, std::numeric_limits<double>::infinity(), 0, 120, 0},
  };
  for (const Case& c : cases) {
    f.micBPM = c.micBPM;
    f.tapBPM = c.tapBPM;
    fxAudio a = fxCaptureAudioSnapshot(f, kNow, false, c.t);
    EXPECT_FALSE(a.HasAudio) << c.t;
    EXPECT_EQ(a.BPM, c.wantBPM) << c.t;
    EXPECT_NEAR(a.BeatPhase, c.wantPhase, 1e-12) << c.t;
    EXPECT_EQ(a.Level, 0);
  }
}

TEST(FxAudio, BeatsTransientsAndExport) {
  fxAudioFeed f;
  f.micRunning = true;
  f.lastBeatNs = kNow - ms(100);
  fxAudio a = fxCaptureAudioSnapshot(f, kNow, false, 0);
  EXPECT_TRUE(a.HasAudio);
  EXPECT_TRUE(a.HasBeat);
  EXPECT_NEAR(a.BeatPulse, std::exp(-0.65), 1e-9);

  f.lastBeatNs = kNow - ms(500);
  f.gain = 1.0;
  a = fxCaptureAudioSnapshot(f, kNow, false, 0);
  EXPECT_FALSE(a.HasBeat);
  EXPECT_NEAR(a.BeatPulse, 0.65 * (0.15 / 0.75), 1e-9);
  EXPECT_NEAR(a.Level, 0.2, 1e-9);

  f.lastBeatNs = kNow + ms(50);  // clock skew: a beat "in the future" does nothing
  a = fxCaptureAudioSnapshot(f, kNow, false, 0);
  EXPECT_FALSE(a.HasBeat);
  EXPECT_NEAR(a.BeatPulse, 0.13, 1e-9);

  f.transientConf = 0.3;
  f.lastTransientNs = kNow - ms(50);
  a = fxCaptureAudioSnapshot(f, kNow, false, 0);
  EXPECT_TRUE(a.TransientImminent);
  EXPECT_EQ(a.TransientConf, 0.5);
  EXPECT_GE(a.BeatPulse, 0.5);

  f.bass = std::numeric_limits<double>::quiet_NaN();
  f.high = 3;
  f.mid = -1;
  a = fxCaptureAudioSnapshot(f, kNow, false, 0);
  EXPECT_EQ(a.Bass, 0);
  EXPECT_EQ(a.Mid, 0);
  EXPECT_EQ(a.High, 1);
  EXPECT_NEAR(a.Spatial[0], 2 * 0.95 - 1, 1e-12);
  EXPECT_NEAR(a.Spatial[2], 2 * 0.35 - 1, 1e-12);

  // Exporting ignores the microphone entirely.
  a = fxCaptureAudioSnapshot(f, kNow, true, 1.25);
  EXPECT_FALSE(a.HasAudio);
  EXPECT_EQ(a.BeatPulse, 0);
  EXPECT_EQ(a.High, 0);
  EXPECT_EQ(a.BeatPhase, 0.5);
}

TEST(FxAudio, GainAloneMakesAudioActive) {
  fxAudioFeed f;
  f.gain = 1.6;
  fxAudio a = fxCaptureAudioSnapshot(f, kNow, false, 0);
  EXPECT_TRUE(a.HasAudio);
  EXPECT_EQ(a.Level, 1);
  EXPECT_NEAR(a.BeatPulse, 0.65, 1e-12);
  EXPECT_EQ(fxAudioPulse(f), 1);
  f.gain = 0.5;
  EXPECT_EQ(fxAudioPulse(f), 0);
}

}  // namespace
}  // namespace lw
