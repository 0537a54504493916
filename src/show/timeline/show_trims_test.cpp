#include "show/timeline/show_trims.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "effects/core/audio_reactive.h"
#include "effects/core/fx_audio.h"
#include "testing/log_capture.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

TEST(ShowTrims, TapTempo) {
  ShowTrims t;
  const Clock::TimePoint t0{1000s};
  struct {
    Clock::Duration at;
    double bpm;
  } taps[] = {{0ms, 120}, {500ms, 120}, {1000ms, 120}, {1500ms, 120}, {2000ms, 120},
              {2600ms, 114},  // the last five: 2.1 s over 4 intervals
              {5600ms, 114},  // 3 s later: a new count, the old tempo stands
              {5800ms, 114},  // 0.2 s: too fast to count
              {6800ms, 100}}; // over 1.2 s from 5.6: 0.6 s a beat
  for (const auto& tap : taps) EXPECT_EQ(t.RecordBeatTap(t0 + tap.at), tap.bpm) << tap.at.count();
  EXPECT_EQ(t.CurrentTempoBPM(), 100);
  EXPECT_EQ(fxAudioInputs().tapBPM.load(), 100);  // the effects' fallback tempo follows
  fxAudioInputs().tapBPM = 0;
}

TEST(ShowTrims, DimmerLimiterCrossfadeAndPreset) {
  ShowTrims t;
  EXPECT_EQ(t.GetMasterDimmer(), 1.0f);
  t.SetMasterDimmer(0.5f);
  t.SetSafePeakLimiter(true);
  TrimRGB c = t.ApplyMasterShowTrim(1.0f, 0.6f, 2.0f);
  EXPECT_FLOAT_EQ(c.r, 0.5f);
  EXPECT_FLOAT_EQ(c.g, 0.3f);
  EXPECT_FLOAT_EQ(c.b, 0.85f);
  t.SetSafePeakLimiter(false);
  c = t.ApplyMasterShowTrim(1.0f, 0.6f, 2.0f);
  EXPECT_FLOAT_EQ(c.b, 1.0f);
  EXPECT_FLOAT_EQ(t.ApplyMasterShowTrim(-1, 0, 0).r, -0.5f);  // no lower clip
  t.SetMasterDimmer(0);
  EXPECT_EQ(t.GetMasterDimmer(), 0.1f);
  t.SetMasterDimmer(NAN);
  EXPECT_EQ(t.GetMasterDimmer(), 1.0f);  // stored as given, read as full
  t.SetCrossfadeDuration(7);
  EXPECT_EQ(t.GetCrossfadeDuration(), 5.0f);
  t.SetCrossfadeDuration(-1);
  EXPECT_EQ(t.GetCrossfadeDuration(), 0.0f);
  for (int bad : {3, -1}) {
    t.SetRoomEQTargetPreset(2);
    t.SetRoomEQTargetPreset(bad);
    EXPECT_EQ(t.GetRoomEQTargetPreset(), 0) << bad;
  }
}

TEST(ShowTrims, PanelCommandsCycleAndLog) {
  testing::LogCapture cap;
  int applied = -1;
  setShowTrimHooks({.hybridGPU = [] { return true; }, .applyRoomEQTarget = [&](int i) { applied = i; }});
  const Clock::TimePoint t0{1000s};
  std::vector<std::string> labels;
  for (int i = 0; i < 5; ++i) {
    trimCommand(24600, t0);
    labels.push_back(trimButtonLabel(24600));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Master Dimmer: 25% (cycle)", "Master Dimmer: 50% (cycle)",
                                              "Master Dimmer: 75% (cycle)", "Master Dimmer: 100% (cycle)",
                                              "Master Dimmer: 25% (cycle)"}));
  for (int i = 0; i < 2; ++i) trimCommand(24600, t0);  // 75 %
  EXPECT_EQ(RoomSenseTelemetrySummary(), "GPU+CPU | Outline | Dimmer 75% | 120 BPM");
  std::vector<std::string> fades;
  for (int i = 0; i < 4; ++i) {
    trimCommand(24602, t0);
    fades.push_back(trimButtonLabel(24602));
  }
  EXPECT_EQ(fades, (std::vector<std::string>{"Scene Crossfade: 1.5s (cycle)", "Scene Crossfade: 3.0s (cycle)",
                                             "Scene Crossfade: 0.0s (cycle)", "Scene Crossfade: 0.5s (cycle)"}));
  EXPECT_TRUE(trimCommand(24601, t0));
  EXPECT_EQ(trimButtonLabel(24601), "Safe-Peak Limiter: ON (<=85%)");
  trimCommand(24601, t0);
  EXPECT_TRUE(trimCommand(24604, t0));
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(trimButtonLabel(24604), "Room EQ Target: Cinema Warm (+2dB Low)");
  trimCommand(24604, t0);
  trimCommand(24604, t0);
  EXPECT_EQ(applied, 0);
  EXPECT_TRUE(trimCommand(24603, t0));
  EXPECT_EQ(trimButtonLabel(24603), "Tap Tempo: 120 BPM (tap)");
  EXPECT_FALSE(trimCommand(24605, t0));
  const std::string log = cap.text();
  for (const char* line : {"Show Dimmer set to 25%", "Scene Crossfade set to 1.5s", "Safe-Peak Limiter: true",
                           "Safe-Peak Limiter: false", "Room EQ Target Curve: Cinema Warm (+2dB Low)",
                           "Tap Tempo: 120 BPM"}) {
    EXPECT_GE(testing::countOf(log, line), 1) << line;
  }
  setShowTrimHooks({});
  showTrims().SetMasterDimmer(1);
  showTrims().SetCrossfadeDuration(0.5f);
}

TEST(ShowTrims, DropNeedsListeningARecentBeatAndAQuietMoment) {
  ShowTrims t;
  EXPECT_FALSE(t.dropStep(0.5, 1));  // the first level seeds the average
  EXPECT_FALSE(t.dropStep(0.2, 5));  // no beat for 5 s
  EXPECT_TRUE(t.dropStep(0.1, 1));
  EXPECT_FALSE(t.dropStep(0.45, 1));  // loud again
  FakeClock clock;
  audioOn = false;
  audioLevel = 0;
  audioBeatAt = std::chrono::duration_cast<std::chrono::nanoseconds>(clock.wallNow().time_since_epoch()).count();
  EXPECT_FALSE(beatDropDetected(clock));  // quiet right after a beat, but nobody listens
  audioBeatAt = 0;
}

TEST(ShowTrimsConcurrency, RenderWorkersReadWhileTheGuiTaps) {
  ShowTrims t;
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  std::atomic<int> bad{0};
  for (int w = 0; w < 8; ++w) {
    workers.emplace_back([&] {
      while (!stop.load()) {
        const TrimRGB c = t.ApplyMasterShowTrim(1, 1, 1);
        const double bpm = t.CurrentTempoBPM();
        if (!(c.r >= 0.1f && c.r <= 1.0f) || !(bpm >= 30 && bpm <= 240)) ++bad;
      }
    });
  }
  Clock::TimePoint at{1000s};
  for (int i = 0; i < 2000; ++i) {
    at += 400ms + std::chrono::milliseconds(i % 7);
    t.RecordBeatTap(at);
    t.SetMasterDimmer(t.GetMasterDimmer() >= 0.99f ? 0.25f : t.GetMasterDimmer() + 0.25f);
    t.SetSafePeakLimiter(i % 2 == 0);
  }
  stop = true;
  for (auto& w : workers) w.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace lw
