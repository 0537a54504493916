// The shared shading helpers against the values other families are tuned to.
#include "effects/builtin/modern_shade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effects/core/audio_reactive.h"

namespace lw {
namespace {

TEST(ModernShade, ToneCurve) {
  struct Case {
    double in[3];
    double want[3];
    double tol;
  };
  const Case cases[] = {
      {{0, 1, 8}, {0, 0.7408, 1}, 1e-4},
      {{-3, 20, 0.0019}, {0, 1, 0.00256}, 1e-5},
      {{2, 7.999, std::numeric_limits<double>::quiet_NaN()}, {0.9328, 0.99998, 0}, 1e-4},
  };
  for (const Case& c : cases) {
    rgb o = tone(c.in[0], c.in[1], c.in[2]);
    EXPECT_NEAR(o.r, c.want[0], c.tol);
    EXPECT_NEAR(o.g, c.want[1], c.tol);
    EXPECT_NEAR(o.b, c.want[2], c.tol);
  }
  // Exactly 1 from 8 on and exactly 0 at 0: the table ends are reached, not approached.
  EXPECT_EQ(tone(8, 1e9, std::numeric_limits<double>::infinity()), (rgb{1, 1, 1}));
  EXPECT_EQ(tone(0, -0.0, -1e300), (rgb{0, 0, 0}));
  EXPECT_EQ(tonec(rgb{0.5f, 1, 2}, 2), tone(1, 2, 4));
}

TEST(ModernShade, FastExpAndToneACES) {
  EXPECT_EQ(fexp(-16.5), 0.0);
  EXPECT_NEAR(fexp(-16), 1.125e-7, 1e-9);
  EXPECT_NEAR(fexp(8), 2980.96, 0.01);
  EXPECT_EQ(fexp(9), std::exp(9.0));
  EXPECT_EQ(toneACES(rgb{0, -1, 1e30f}), (rgb{0, 0, 1}));
  EXPECT_EQ(toneACES(rgb{std::numeric_limits<float>::infinity(), 0, 0}).r, 1.0f);
}

TEST(ModernShade, RampFractJewel) {
  EXPECT_DOUBLE_EQ(fract(3.25), 0.25);
  EXPECT_DOUBLE_EQ(fract(-1.75), 0.25);
  struct Case {
    double x, r, g, b;
  };
  for (Case c : {Case{-1, 0, 0, 0}, Case{2, 2.6, 2.3, 1.6}, Case{0.8, 1.9, 1.05, 0.25}}) {
    rgb64 o = ramp(c.x, fireRamp);
    EXPECT_NEAR(o.r, c.r, 1e-12) << c.x;
    EXPECT_NEAR(o.g, c.g, 1e-12) << c.x;
    EXPECT_NEAR(o.b, c.b, 1e-12) << c.x;
  }
  EXPECT_EQ(ramp(0.5, {}).r, 0.0);  // an empty stop list is black, not a crash

  rgb64 g = jewel(2);
  EXPECT_EQ(g.r, 0.1);
  EXPECT_EQ(g.g, 0.85);
  EXPECT_EQ(g.b, 0.3);
  rgb64 h = jewel(-0.5);  // halfway between blue and amber
  EXPECT_NEAR(h.r, (0.12 + 1) / 2, 1e-12);
  EXPECT_NEAR(h.b, (1 + 0.04) / 2, 1e-12);
  rgb64 a = jewel(6.2), b = jewel(0.2);
  EXPECT_EQ(a.r, b.r);
  EXPECT_EQ(a.g, b.g);
  EXPECT_EQ(b.r, 1.0);
  EXPECT_EQ(b.g, 0.45);
  EXPECT_TRUE(std::isfinite(jewel(std::numeric_limits<double>::infinity()).r));
}

TEST(ModernShade, EffectiveAudioMul) {
  fxCtx ctx;
  audioReactiveMul.store(1);
  EXPECT_EQ(fxEffectiveAudioMul(ctx), 1.0);
  ctx.Audio.HasAudio = true;
  EXPECT_DOUBLE_EQ(fxEffectiveAudioMul(ctx), 1.0);  // max(1, 0.85)
  audioReactiveMul.store(0.5);
  EXPECT_DOUBLE_EQ(fxEffectiveAudioMul(ctx), 0.85);
  ctx.Audio.Level = ctx.Audio.Bass = ctx.Audio.Mid = ctx.Audio.High = ctx.Audio.BeatPulse = 1;
  EXPECT_DOUBLE_EQ(fxEffectiveAudioMul(ctx), 1.7);
  audioReactiveMul.store(2.5);
  EXPECT_DOUBLE_EQ(fxEffectiveAudioMul(ctx), 2.5);
  audioReactiveMul.store(1);
}

}  // namespace
}  // namespace lw
