#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/showaudio/music_tap.h"
#include "audio/showaudio/spectrum.h"

namespace lw {
namespace {

std::vector<std::int16_t> sine(double hz, int rate, std::size_t n, double amp = 0.5) {
  std::vector<std::int16_t> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    v[i] = static_cast<std::int16_t>(std::lround(amp * 32767 * std::sin(2 * std::numbers::pi * hz * i / rate)));
  }
  return v;
}

TEST(Spectrum, FramesComeAtTheFourThousandNinetySixthSampleThenEveryHop) {
  Spectrum s(44100);
  std::vector<std::int16_t> z(4095);
  EXPECT_FALSE(s.push(z));
  EXPECT_TRUE(s.push(std::vector<std::int16_t>(1)));
  EXPECT_FALSE(s.push(std::vector<std::int16_t>(1023)));
  EXPECT_TRUE(s.push(std::vector<std::int16_t>(1)));
  EXPECT_TRUE(s.push(std::vector<std::int16_t>(3000)));  // two frames in one push
  EXPECT_EQ(s.frames(), 4);
}

TEST(Spectrum, RatesAndBandEdges) {
  EXPECT_EQ(Spectrum(3000).rate(), 8000);
  Spectrum s48(48000);
  EXPECT_EQ(s48.binLo(0), 1);
  EXPECT_EQ(s48.binHi(0), 2);
  Spectrum s44(44100);
  EXPECT_EQ(s44.binLo(0), s44.binLo(1));  // low bands may share a bin
  Spectrum s8(8000);
  EXPECT_EQ(s8.binLo(127), 2047);
  EXPECT_EQ(s8.binHi(127), 2048);
  EXPECT_NEAR(Spectrum::bandFreq(0), 20.53, 0.01);
  EXPECT_NEAR(Spectrum::bandFreq(127), 15588, 1);
}

TEST(Spectrum, ASineReadsInItsBand) {
  for (double hz : {100.0, 1000.0, 8000.0}) {
    Spectrum s(44100);
    ASSERT_TRUE(s.push(sine(hz, 44100, 8192)));
    int best = 0;
    for (int i = 1; i < Spectrum::kBands; ++i) {
      if (s.bands()[static_cast<std::size_t>(i)] > s.bands()[static_cast<std::size_t>(best)]) best = i;
    }
    const double lo = 20 * std::pow(800.0, best / 128.0), hi = 20 * std::pow(800.0, (best + 1) / 128.0);
    EXPECT_LE(lo, hz * 1.02) << hz;
    EXPECT_GE(hi, hz * 0.98) << hz;
    EXPECT_GT(s.bands()[static_cast<std::size_t>(best)], 0.01f) << hz;
  }
}

// One block of 882 samples at 44.1 kHz: a bass thump or silence.
std::vector<double> tapBlock(bool thump) {
  std::vector<double> v(882, 0.0);
  if (thump) {
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 0.8 * std::sin(2 * std::numbers::pi * 60 * i / 44100.0);
  }
  return v;
}

TEST(MusicTap, BeatsHalfASecondApartGiveOneHundredTwentyAfterTheFifth) {
  MusicStateSlot slot;
  showMusicTap tap(&slot);
  const auto t0 = Clock::WallTime(std::chrono::seconds(100));
  int beats = 0;
  double bpmAtFifth = -1;
  for (int b = 0; b < 25 * 8; ++b) {  // 8 s of 20 ms blocks, a thump every 25 blocks (0.5 s)
    tap.feed(tapBlock(b % 25 == 10), 44100, t0 + std::chrono::milliseconds(20 * b), "e1", "s");
    auto st = slot.load();
    ASSERT_TRUE(st);
    if (st->BeatLive && st->BeatAt == t0 + std::chrono::milliseconds(20 * b)) {
      ++beats;
      if (beats == 4) EXPECT_EQ(st->BPM, 0);
      if (beats == 5) bpmAtFifth = st->BPM;
    }
  }
  EXPECT_NEAR(bpmAtFifth, 120, 1e-9);
  // Silence for more than 4 s clears the tempo but the beat stays live under the same key.
  for (int b = 0; b < 250; ++b) tap.feed(tapBlock(false), 44100, t0 + std::chrono::seconds(9), "e1", "s");
  EXPECT_EQ(slot.load()->BPM, 0);
  EXPECT_TRUE(slot.load()->BeatLive);
  // Another rate or an empty block changes nothing; a new epoch starts without a beat.
  auto before = slot.load();
  tap.feed(tapBlock(true), 48000, t0, "e1", "s");
  tap.feed({}, 44100, t0, "e1", "s");
  EXPECT_EQ(slot.load(), before);
  tap.feed(tapBlock(false), 44100, t0, "e2", "s");
  EXPECT_FALSE(slot.load()->BeatLive);
  tap.clear();
  EXPECT_FALSE(slot.load());
}

}  // namespace
}  // namespace lw
