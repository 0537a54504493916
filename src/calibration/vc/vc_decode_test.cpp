#include "calibration/vc/vc_decode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "base/math_constants.h"

namespace lw {
namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

// A synthetic camera looking at the projector through a known affine map, with linear grey pictures:
// black 10, white 200, a pattern level in between. Planted pixels get a chosen normal-minus-inverse share
// (of the contrast, signed against the true bit) for one Gray bit.
struct Synth {
  std::int64_t W = 64, H = 48, PW = 80, PH = 60;
  std::map<std::int64_t, double> plant;  // pixel -> normal-minus-inverse as a share of contrast, wrong sign
  std::int64_t plantAxis = 0, plantBit = 2;

  double u(std::int64_t x, std::int64_t y) const { return 2.5 + 1.13 * static_cast<double>(x) + 0.04 * static_cast<double>(y); }
  double v(std::int64_t x, std::int64_t y) const { return 1.7 + 0.03 * static_cast<double>(x) + 1.11 * static_cast<double>(y); }

  double level(const vcPattern& p, std::int64_t x, std::int64_t y) const {
    const double c = p.Axis == 0 ? u(x, y) : v(x, y);
    switch (p.Kind) {
      case vcPatWhite:
        return 1;
      case vcPatPhase:
        return vcPhaseValue(p.Step, p.Steps, c, p.Period);
      case vcPatGray:
      case vcPatXor: {
        vcPattern q = p;
        q.Inverse = false;
        const double L = vcPatternValue(q, std::llround(u(x, y)), std::llround(v(x, y)));
        auto it = plant.find(y * W + x);
        if (p.Kind == vcPatGray && p.Axis == plantAxis && p.Bit == plantBit && it != plant.end()) {
          const double s = L > 0.5 ? 1 : -1;
          const double n = 0.5 - s * it->second / 2;
          return p.Inverse ? 1 - n : n;
        }
        return p.Inverse ? 1 - L : L;
      }
      default:
        return 0;
    }
  }

  vcImage picture(const vcPattern& p) const {
    vcImage im = vcNewImage(W, H);
    for (std::int64_t y = 0; y < H; ++y) {
      for (std::int64_t x = 0; x < W; ++x) {
        const auto val = static_cast<float>(10 + 190 * level(p, x, y));
        for (int c = 0; c < 3; ++c) im.Pix[uz(3 * (y * W + x) + c)] = val;
      }
    }
    return im;
  }

  vcNoiseModel noise() const {
    vcNoiseModel n;
    n.B = {12.5, 12.5, 12.5, 12.5};
    return n;
  }

  vcDecoder decoder() const { return vcNewDecoder(W, H, PW, PH, 1, noise()); }

  // Adds every picture of the standard set; with reversed, each inverse goes before its normal.
  void addAll(vcDecoder& d, bool reversed = false, bool phase = true) const {
    const auto list = vcGeometryPatterns(vcPatternSetStandard, PW, PH);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const vcPattern& p = list[i];
      if (p.Kind == vcPatPhase && !phase) continue;
      if (reversed && !p.Inverse && i + 1 < list.size() && list[i + 1].Inverse) {
        ASSERT_TRUE(d.Add(list[i + 1], picture(list[i + 1])));
        ASSERT_TRUE(d.Add(p, picture(p)));
        ++i;
        continue;
      }
      ASSERT_TRUE(d.Add(p, picture(p))) << p.Name;
    }
  }
};

vcPattern pat(vcPatKind k, std::int64_t axis = 0, std::int64_t bit = 0, bool inv = false, std::string name = "p") {
  vcPattern p;
  p.Kind = k;
  p.Axis = axis;
  p.Bit = bit;
  p.Inverse = inv;
  p.NBits = 7;
  p.Name = std::move(name);
  return p;
}

vcPattern phasePat(std::int64_t step, std::int64_t steps, double period = 16) {
  vcPattern p;
  p.Kind = vcPatPhase;
  p.Step = step;
  p.Steps = steps;
  p.Period = period;
  p.Name = "ph";
  return p;
}

TEST(VcDecoder, IntakeRefusals) {
  const Synth s;
  vcDecoder d = s.decoder();
  const vcImage img = s.picture(pat(vcPatWhite));
  // Before the references: refused and nothing stored.
  auto e = d.Add(pat(vcPatGray, 0, 1), img);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().message(), "vc: decoder needs white and black before coded patterns");
  EXPECT_TRUE(d.pend.empty());
  ASSERT_TRUE(d.Add(pat(vcPatBlack), s.picture(pat(vcPatBlack))));
  ASSERT_TRUE(d.Add(pat(vcPatWhite), img));
  ASSERT_TRUE(d.Add(pat(vcPatGray, 0, 1), img));
  ASSERT_TRUE(d.Add(pat(vcPatGray, 1, 1), img));
  ASSERT_TRUE(d.Add(pat(vcPatGray, 1, 1, true), img));
  ASSERT_TRUE(d.Add(phasePat(0, 4), img));

  const struct {
    vcPattern p;
    std::int64_t w;
    const char* want;
  } cases[] = {
      {pat(vcPatGray), 63, "vc: decode image 63x48, want 64x48"},
      {pat(vcPatGray, 2, 0, false, "g"), 64, "vc: pattern \"g\" out of range"},
      {pat(vcPatXor, 0, -1, false, "x"), 64, "vc: pattern \"x\" out of range"},
      {pat(vcPatGray, 0, 7, false, "g7"), 64, "vc: pattern \"g7\" out of range"},
      {pat(vcPatGray, 0, 1), 64, "vc: duplicate same-polarity pattern 2/0/1"},
      {pat(vcPatGray, 1, 1), 64, "vc: duplicate completed complementary pair 2/1/1"},
      {phasePat(0, 2), 64, "vc: phase pattern \"ph\" bad steps"},
      {phasePat(4, 4), 64, "vc: phase pattern \"ph\" bad steps"},
      {phasePat(0, 33), 64, "vc: phase pattern \"ph\" bad steps"},
      {phasePat(0, 4), 64, "vc: phase step \"ph\" added twice"},
      {pat(vcPatChecker), 64, "vc: decoder cannot use pattern kind 5"},
      {pat(vcPatDots), 64, "vc: decoder cannot use pattern kind 7"},
  };
  for (const auto& c : cases) {
    vcImage im = img;
    if (c.w != 64) {
      im = vcNewImage(c.w, 48);
    }
    auto r = d.Add(c.p, im);
    ASSERT_FALSE(r) << c.want;
    EXPECT_EQ(r.error().message(), c.want);
  }
  // Same period, other step count: a second accumulator.
  ASSERT_TRUE(d.Add(phasePat(0, 3), img));
  EXPECT_EQ(d.phase[0].size(), 2u);
  // A refused direct/global picture leaves the extremes alone.
  EXPECT_EQ(d.dgFrames, 0);
  auto x = pat(vcPatXor, 0, 0);
  ASSERT_TRUE(d.Add(x, img));
  EXPECT_FALSE(d.Add(x, img));
  EXPECT_EQ(d.dgFrames, 1);
}

TEST(VcDecoder, CodePlaneValues) {
  Synth s;
  s.W = 4;
  s.H = 1;
  vcDecoder d = vcNewDecoder(4, 1, 8, 8, 1, s.noise());
  vcImage b = vcNewImage(4, 1), w = vcNewImage(4, 1), n = vcNewImage(4, 1), v = vcNewImage(4, 1);
  // Pixel 0: no contrast; 1: tiny positive difference; 2: tiny negative; 3: normal far below inverse.
  const float white[4] = {10, 200, 200, 110}, nv[4] = {50, 100.01f, 100, 10}, iv[4] = {40, 100, 100.01f, 300};
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 3; ++c) {
      b.Pix[uz(3 * i + c)] = 10;
      w.Pix[uz(3 * i + c)] = white[i];
      n.Pix[uz(3 * i + c)] = nv[i];
      v.Pix[uz(3 * i + c)] = iv[i];
    }
  }
  ASSERT_TRUE(d.Add(pat(vcPatWhite), w));
  ASSERT_TRUE(d.Add(pat(vcPatBlack), b));
  // A second white is ignored.
  ASSERT_TRUE(d.Add(pat(vcPatWhite), b));
  EXPECT_EQ((*d.Wy)[1], 200.0f);
  ASSERT_TRUE(d.Add(pat(vcPatGray, 0, 0, true), v));
  ASSERT_TRUE(d.Add(pat(vcPatGray, 0, 0), n));
  const std::vector<std::int8_t> want = {0, 1, -1, -127};
  EXPECT_EQ(*d.gray[0][0], want);
}

TEST(VcDecoder, ReversedPairOrderGivesIdenticalPlanes) {
  const Synth s;
  vcDecoder a = s.decoder(), b = s.decoder();
  s.addAll(a);
  s.addAll(b, true);
  for (int ax = 0; ax < 2; ++ax) {
    for (std::int64_t j = 0; j < a.NB[ax]; ++j) {
      ASSERT_TRUE(a.gray[ax][uz(j)] && b.gray[ax][uz(j)]);
      EXPECT_EQ(*a.gray[ax][uz(j)], *b.gray[ax][uz(j)]);
      EXPECT_EQ(a.xorp[ax][uz(j)].has_value(), b.xorp[ax][uz(j)].has_value());
      if (a.xorp[ax][uz(j)]) EXPECT_EQ(*a.xorp[ax][uz(j)], *b.xorp[ax][uz(j)]);
    }
  }
}

TEST(VcDecoder, DecodesTheKnownMapWithPhase) {
  const Synth s;
  vcDecoder d = s.decoder();
  s.addAll(d);
  auto r = d.Finish({true, true});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Stats.Lit, s.W * s.H);
  EXPECT_EQ(r->Stats.Valid, s.W * s.H);
  EXPECT_EQ(r->Stats.XorFlips, 0);
  EXPECT_EQ(r->Stats.DGFrames, 2 * (4 + 5) + 2 + 2);  // XOR-02 planes of both axes and the second finest Gray bits
  double worst = 0;
  for (std::int64_t y = 0; y < s.H; ++y) {
    for (std::int64_t x = 0; x < s.W; ++x) {
      const auto k = uz(y * s.W + x);
      worst = std::max({worst, std::abs(r->U[k] - s.u(x, y)), std::abs(r->V[k] - s.v(x, y))});
      EXPECT_EQ(r->Flags[k], vcFlagLit | vcFlagValid);
    }
  }
  EXPECT_LT(worst, 1e-3);
  EXPECT_GT(r->Stats.MedianSigma, 0);
  // The white-minus-black colour and the direct light of a bit pattern's full swing.
  EXPECT_FLOAT_EQ(r->Albedo[0], 190);
  EXPECT_NEAR(r->Ld[5], 190, 1e-3);
  EXPECT_NEAR(r->Lg[5], 0, 1e-3);
}

TEST(VcDecoder, OptionsAndMissingPhase) {
  const Synth s;
  const std::int64_t i = 3 * s.W + 7;
  {
    vcDecoder d = s.decoder();
    s.addAll(d, false, false);
    auto off = d.Finish({false, false});
    ASSERT_TRUE(off);
    EXPECT_FLOAT_EQ(off->Conf[uz(i)], 0.5f);
    EXPECT_TRUE(std::isnan(off->SigU[uz(i)]));
    EXPECT_EQ(off->Stats.MedianSigma, 0);
    EXPECT_EQ(off->U[uz(i)], static_cast<float>(std::llround(s.u(7, 3))));
    // Phase on but no phase picture: every axis has deviation 0.5.
    auto on = d.Finish({true, true});
    ASSERT_TRUE(on);
    EXPECT_FLOAT_EQ(on->Conf[uz(i)], 0.2f);
    EXPECT_FLOAT_EQ(on->SigU[uz(i)], 0.5f);
  }
  {
    // Phase pictures added but no group complete: every lit pixel is low modulation.
    vcDecoder d = s.decoder();
    s.addAll(d, false, false);
    vcPattern p = phasePat(0, 4);
    ASSERT_TRUE(d.Add(p, s.picture(p)));
    auto r = d.Finish({true, true});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Stats.LowMod, r->Stats.Lit);
    EXPECT_EQ(r->Stats.Valid, 0);
    EXPECT_EQ(r->Flags[uz(i)], vcFlagLit | vcFlagLowMod);
  }
  {
    vcDecoder d = s.decoder();
    auto r = d.Finish({});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "vc: decode without white/black");
    ASSERT_TRUE(d.Add(pat(vcPatBlack), s.picture(pat(vcPatBlack))));
    ASSERT_TRUE(d.Add(pat(vcPatWhite), s.picture(pat(vcPatWhite))));
    r = d.Finish({});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "vc: decode missing Gray bit axis 0 bit 0");
  }
}

TEST(VcDecoder, XorRepairsWeakBitsAndFlagsStrongContradictions) {
  Synth s;
  // 200 weak wrong bits (3 % of the contrast, below the noise threshold) and 20 strong wrong ones.
  for (std::int64_t k = 0; k < 200; ++k) s.plant[k * 13 % (s.W * s.H)] = 0.03;
  std::vector<std::int64_t> strong;
  for (std::int64_t k = 0; k < 20; ++k) {
    const std::int64_t p = 5 + k * 151 % (s.W * s.H);
    if (s.plant.contains(p)) continue;
    s.plant[p] = 1.0;
    strong.push_back(p);
  }
  vcDecoder d = s.decoder();
  s.addAll(d);
  auto r = d.Finish({true, true});
  ASSERT_TRUE(r);
  EXPECT_GE(r->Stats.XorFlips, 200);
  for (std::int64_t k = 0; k < 200; ++k) {
    const std::int64_t p = k * 13 % (s.W * s.H);
    if (s.plant[p] != 0.03) continue;
    EXPECT_EQ(r->Flags[uz(p)] & vcFlagDisagreeU, 0) << p;
    EXPECT_NEAR(r->U[uz(p)], s.u(p % s.W, p / s.W), 1e-3) << p;
  }
  const std::int64_t clean = 1;
  ASSERT_FALSE(s.plant.contains(clean));
  for (std::int64_t p : strong) {
    // Both readings strong: the flag and half the confidence (times 0.7 where the kept Gray bit also put the
    // Gray position more than 3 px from the phase).
    const std::uint8_t f = r->Flags[uz(p)];
    EXPECT_EQ(f & ~vcFlagIncons, vcFlagLit | vcFlagValid | vcFlagDisagreeU) << p;
    const double sig = r->SigU[uz(p)];
    EXPECT_NEAR(r->Conf[uz(p)], 0.5 * ((f & vcFlagIncons) ? 0.7 : 1) / (16 * sig * sig + 1), 1e-6);
  }
  EXPECT_EQ(r->Stats.Disagree, static_cast<std::int64_t>(strong.size()));
  // Without XOR-02 correction the weak wrong bits stay wrong.
  auto plain = d.Finish({false, true});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->Stats.XorFlips, 0);
}

TEST(VcDecoder, LowModulationOfTheFirstGroupRefusesThePixel) {
  Synth s;
  vcDecoder d = s.decoder();
  const auto list = vcGeometryPatterns(vcPatternSetPrecise, s.PW, s.PH);
  for (const vcPattern& p : list) {
    vcImage im = s.picture(p);
    if (p.Kind == vcPatPhase && p.Period == 16) {
      // The period-16 group barely modulates (10 % of the contrast); the period-8 group is fine.
      for (float& x : im.Pix) x = 10 + 95 + (x - 105) * 0.1f;
    }
    ASSERT_TRUE(d.Add(p, im)) << p.Name;
  }
  auto r = d.Finish({true, true});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Stats.Valid, 0);
  EXPECT_EQ(r->Stats.LowMod, r->Stats.Lit);
}

TEST(VcDecoder, SaturationAndUnlitPixels) {
  const Synth s;
  vcDecoder d = s.decoder();
  s.addAll(d);
  std::vector<bool> m1(uz(s.W * s.H), false), m2 = m1;
  m1[3] = true;
  m2[9] = true;
  d.MarkSaturated(m1);
  d.MarkSaturated(m2);
  // An unlit pixel: white equal to black.
  (*d.Wy)[20] = (*d.By)[20];
  auto r = d.Finish({true, true});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Flags[3], vcFlagLit | vcFlagValid | vcFlagSaturated);
  EXPECT_EQ(r->Flags[9], vcFlagLit | vcFlagValid | vcFlagSaturated);
  EXPECT_EQ(r->Flags[20], 0);
  EXPECT_TRUE(std::isnan(r->U[20]));
  EXPECT_GT(r->Ld[20], 0);
}

TEST(VcDecoder, LitRefPixelsAndMedian) {
  vcNoiseModel n;
  n.B = {1, 1, 1, 1};
  const std::vector<float> w = {10, 5, 5, 100}, b = {5, 5, 6, 0};
  EXPECT_EQ(vcLitRefPixels(w, b, n, 1, 3), 2);
  EXPECT_EQ(vcLitRefPixels(w, b, n, 1, -100), 2);  // never where white is not brighter
  EXPECT_EQ(vcLitRefPixels(w, b, n, 1, 10), 1);
  EXPECT_EQ(vcMedian({}), 0);
  EXPECT_EQ(vcMedian({2, 1}), 2);
  EXPECT_EQ(vcMedian({5, 1, 4, 2, 3}), 3);
  std::vector<double> v = {9, 1, 8, 2, 7, 3, 6, 4, 5, 5};
  for (std::int64_t k = 0; k < 10; ++k) {
    std::vector<double> c = v;
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(vcSelectK(c, k), sorted[uz(k)]);
  }
}

TEST(VcDecoder, ResultsDoNotDependOnTheWorkerCount) {
  Synth s;
  for (std::int64_t k = 0; k < 50; ++k) s.plant[k * 31 % (s.W * s.H)] = 0.5;
  vcDecodeResult r[2];
  for (int t = 0; t < 2; ++t) {
    vcSetRowWorkersForTesting(t == 0 ? 1 : 7);
    vcDecoder d = s.decoder();
    s.addAll(d);
    auto res = d.Finish({true, true});
    ASSERT_TRUE(res);
    r[t] = std::move(*res);
  }
  vcSetRowWorkersForTesting(0);
  ASSERT_EQ(r[0].U.size(), r[1].U.size());
  EXPECT_EQ(std::memcmp(r[0].U.data(), r[1].U.data(), r[0].U.size() * 4), 0);
  EXPECT_EQ(std::memcmp(r[0].Conf.data(), r[1].Conf.data(), r[0].Conf.size() * 4), 0);
  EXPECT_EQ(r[0].Flags, r[1].Flags);
  EXPECT_EQ(r[0].Stats.XorFlips, r[1].Stats.XorFlips);
}

}  // namespace
}  // namespace lw
