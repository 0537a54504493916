#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/audio_lookahead.h"
#include "audio/beat.h"
#include "audio/beat_factor.h"
#include "audio/beatflux.h"
#include "effects/core/audio_reactive.h"
#include "effects/core/fx_audio.h"

namespace lw {
namespace {

std::int64_t fakeNowNs = 0;
std::int64_t fakeNow() { return fakeNowNs; }

struct TempoClock {
  TempoClock() {
    fakeNowNs = 1'700'000'000'000'000'000;
    setTempoClock(fakeNow);
    audioBPMReset();
    setBeatFactor(1.45);
  }
  ~TempoClock() {
    setTempoClock(nullptr);
    audioBPMReset();
  }
};

std::vector<std::int16_t> block(std::size_t n, std::int16_t v) { return std::vector<std::int16_t>(n, v); }

TEST(EnergyBeat, EdgesOfTheDetector) {
  TempoClock tc;
  beatDet d;
  // An empty block changes nothing.
  EXPECT_FALSE(d.feed({}, 8000).beat);
  EXPECT_EQ(d.detClock(), 0);
  // The first six blocks never beat, however loud.
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(d.feed(block(400, 20000), 8000).beat) << i;
  // A steady tone gives no beat; a quiet room gives none whatever the factor.
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(d.feed(block(400, 20000), 8000).beat);
  beatDet quiet;
  setBeatFactor(1.05);
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(quiet.feed(block(400, i % 8 == 7 ? 290 : 10), 8000).beat);
}

// Beats from a click every `gap` seconds at 8 kHz in 50 ms blocks.
struct ClickRun {
  beatDet d;
  std::vector<double> beatsAt;
  double bpmAfter(int beats, double gap) {
    const int per = static_cast<int>(std::lround(gap / 0.05));
    for (int b = 0; static_cast<int>(beatsAt.size()) < beats && b < 10000; ++b) {
      fakeNowNs += 50'000'000;
      if (d.feed(block(400, b % per == per - 1 ? 16000 : 100), 8000).beat) beatsAt.push_back(d.detClock());
    }
    return currentBPM();
  }
};

TEST(EnergyBeat, TempoNeedsFourIntervalsAndClearsAfterFourSilentSeconds) {
  TempoClock tc;
  ClickRun r;
  EXPECT_EQ(r.bpmAfter(4, 0.5), 0);  // three intervals: nothing yet
  EXPECT_NEAR(r.bpmAfter(5, 0.5), 120, 1e-6);
  for (int i = 0; i < 81; ++i) {  // just over 4 s of audio (and far less than the 6 s a tempo keeps)
    fakeNowNs += 50'000'000;
    r.d.feed(block(400, 100), 8000);
  }
  EXPECT_EQ(currentBPM(), 0);
  EXPECT_EQ(r.d.bpmEst(), 0);
}

TEST(EnergyBeat, ClockRunsInSecondsAtEveryRate) {
  for (int rate : {8000, 16000, 44100}) {
    beatDet d;
    d.feed(block(static_cast<std::size_t>(rate / 20), 0), rate);
    EXPECT_NEAR(d.detClock(), 0.05, 1e-12) << rate;
  }
}

TEST(TempoPublication, AgesOutAndRefusesTheFuture) {
  TempoClock tc;
  publishBPM(128);
  EXPECT_EQ(currentBPM(), 128);
  fakeNowNs += 6'000'000'000;
  EXPECT_EQ(currentBPM(), 128);
  fakeNowNs += 1;
  EXPECT_EQ(currentBPM(), 0);
  audioBPMAt.store(fakeNowNs + 1000);
  EXPECT_EQ(currentBPM(), 0);
  EXPECT_EQ(upperMedian({0.5, 0.5, 0.5, 0.5, 0.6, 0.6, 0.6, 0.6}), 0.6);
}

TEST(BeatSensitivity, FactorsAndPickerIndexes) {
  struct Case {
    const char* stored;
    double factor;
    int idx;
  } cases[] = {{"", 1.45, 0}, {"calm", 2.2, 1}, {"hot", 1.1, 2}, {"Hot", 1.45, 0}, {"warm", 1.45, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(beatSensFactor(c.stored), c.factor) << c.stored;
    EXPECT_EQ(beatSensIdx(c.stored), c.idx) << c.stored;
  }
  for (auto [in, out] : {std::pair{NAN, 1.45}, {0.5, 1.05}, {3.0, 2.6}}) {
    setBeatFactor(in);
    EXPECT_EQ(beatFactor(), out);
  }
  setBeatFactor(1.45);
}

std::array<float, Spectrum::kBands> bandsWith(float kick, float hat) {
  std::array<float, Spectrum::kBands> b{};
  for (int i = 4; i <= 35; ++i) b[static_cast<std::size_t>(i)] = kick;
  for (int i = 106; i <= 121; ++i) b[static_cast<std::size_t>(i)] = hat;
  return b;
}

TEST(SpectralBeat, BandDetectorHitsAndGaps) {
  fluxDet f = newSpectralBeat().kick;
  // The first update with a level above 0 is a hit.
  EXPECT_TRUE(f.update(bandsWith(0.5f, 0), 1.0).hit);
  f.smooth = 0;
  EXPECT_TRUE(f.update(bandsWith(0.5f, 0), 1.3).hit);  // 0.3 s apart: the gap test includes equality
  f.smooth = 0;
  EXPECT_FALSE(f.update(bandsWith(0.5f, 0), 1.59).hit);
  fluxDet none{20000, 30000, 0.35f, 0.3f, 0.9995f, 0.3};
  EXPECT_FALSE(none.update(bandsWith(1, 1), 1).hit);
}

TEST(SpectralBeat, TempoFromKicksAndBuildupFromHats) {
  Spectrum s(8192 * 2);  // one hop = 1/16 s
  spectralBeat sb = newSpectralBeat();
  int kicks = 0;
  for (int i = 0; i < 64; ++i) {  // a kick every 8 hops (0.5 s)
    sb.update(s, bandsWith(i % 8 == 0 ? 1.0f : 0.0f, 0));
    kicks += sb.Kick;
    if (kicks == 2) EXPECT_EQ(sb.BPM, 0);
  }
  EXPECT_NEAR(sb.BPM, 120, 1e-6);
  // Fast hats push the build-up up; near silence lets it fall by 0.92 per update.
  spectralBeat h = newSpectralBeat();
  for (int i = 0; i < 64; ++i) h.update(s, bandsWith(0, i % 2 == 0 ? 1.0f : 0.0f));
  EXPECT_GT(h.HatRate, 5.4);
  EXPECT_GT(h.Buildup, 0.1);
  const double b = h.Buildup;
  for (int i = 0; i < 200; ++i) h.update(s, bandsWith(0, 0));
  EXPECT_LT(h.Buildup, b * 0.01);
}

TEST(Lookahead, CapacitiesAndTransients) {
  EXPECT_EQ(PredictiveAudioBuffer(44100, 120).capacity(), 21168);
  EXPECT_EQ(PredictiveAudioBuffer(16000, 120).capacity(), 7680);
  EXPECT_EQ(PredictiveAudioBuffer(8000, 120).capacity(), 4096);
  PredictiveAudioBuffer p(8000, 120);
  // Silence then a burst: a transient at 0.85 on every check, without the refractory span.
  p.PushSamples(std::vector<float>(400, 0.0f));
  p.PushSamples(std::vector<float>(200, 0.5f));
  for (int i = 0; i < 2; ++i) {
    const Anticipation a = p.DetectTransientAnticipation(25);
    EXPECT_TRUE(a.transient);
    EXPECT_EQ(a.confidence, 0.85);
  }
  // Quiet background then a jump of four: confidence 1; a second jump within a quarter second is not reported.
  PredictiveAudioBuffer q(8000, 120);
  q.PushSamples(std::vector<float>(4096, 0.1f));
  q.PushSamples(std::vector<float>(200, 0.4f));
  Anticipation a = q.DetectTransientAnticipation(0);
  EXPECT_TRUE(a.transient);
  EXPECT_EQ(a.confidence, 1.0);
  q.PushSamples(std::vector<float>(600, 0.1f));
  q.PushSamples(std::vector<float>(200, 0.4f));
  a = q.DetectTransientAnticipation(25);
  EXPECT_FALSE(a.transient);
  EXPECT_EQ(a.confidence, 1.0);
}

}  // namespace
}  // namespace lw
