#include "effects/core/fx_depth_look.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effects/core/fx_characters.h"
#include "effects/core/fx_legacy.h"

namespace lw {
namespace {

constexpr rgb kBlack{0, 0, 0};
const rgb c1{0.9f, 0.5f, 0.2f}, c2{0.2f, 0.3f, 0.7f};

fxOutline box(std::string kind, double x0, double v0, double x1, double v1) {
  return fxOutline{{}, std::move(kind), x0, v0, x1, v1};
}

TEST(FxOccluded, OnlyTheOccludingKindsExactlySpelled) {
  struct Case {
    const char* kind;
    bool occludes;
  } cases[] = {{"door", true},     {"lamp", true},    {"seat", true},   {"object", true}, {"screen", true},
               {"vessel", true},   {"window", true},  {"picture", true}, {"storage", true}, {"Door", false},
               {"doors", false},   {"wall", false},   {"", false}};
  for (const Case& c : cases) {
    std::vector<fxOutline> l{box(c.kind, 0.2, 0.2, 0.4, 0.4)};
    EXPECT_EQ(fxOccluded(l, 0.3, 0.3), c.occludes) << c.kind;
  }
  EXPECT_FALSE(fxOccluded({}, 0.3, 0.3));
}

TEST(FxOccluded, BoxEndsIncludedAndContourWinsWhenItHasThreePoints) {
  std::vector<fxOutline> l{box("door", 0.4, 0.4, 0.2, 0.2)};  // corners in either order
  EXPECT_TRUE(fxOccluded(l, 0.2, 0.4));
  EXPECT_TRUE(fxOccluded(l, 0.4, 0.2));
  EXPECT_FALSE(fxOccluded(l, 0.41, 0.3));
  l[0].Contour = {{0.2, 0.2}, {0.4, 0.2}};  // two points: still the box
  EXPECT_TRUE(fxOccluded(l, 0.39, 0.39));
  l[0].Contour = {{0.2, 0.2}, {0.4, 0.2}, {0.2, 0.4}};  // a triangle: its far corner is outside
  EXPECT_FALSE(fxOccluded(l, 0.39, 0.39));
  EXPECT_TRUE(fxOccluded(l, 0.25, 0.25));
}

using Painter = rgb (*)(double, double, double, rgb, rgb, double, double, const fxCtx&);

TEST(FxDepthLook, DarkOverOccludersAndAtZeroIntensity) {
  struct Case {
    const char* name;
    Painter fn;
    bool occludable;
  } cases[] = {{"portal", fxPortal3D, true}, {"plasma", fxPlasma3D, true}, {"heart", fxHeart3D, true},
               {"moon", fxMoon3D, false},    {"icicles", fxIcicles3D, false}, {"spot", fxSpot3D, false},
               {"bulbs", fxBulbs3D, false},  {"eye", fxEye3D, false},     {"mouth", fxMouth3D, false},
               {"bats", fxBats3D, false},    {"flash", fxFlash3D, false}};
  std::vector<fxOutline> layout{box("door", 0.0, 0.0, 1.0, 1.0)};
  fxCtx open, covered;
  covered.Layout = layout;
  // Points chosen so every painter is lit there when nothing covers it.
  const double pts[][2] = {{0.5, 0.3}, {0.03, 0.5}, {0.55, 0.45}};
  for (const Case& c : cases) {
    for (double inten : {0.0, -1.0}) {
      for (const auto& p : pts) EXPECT_EQ(c.fn(p[0], p[1], 0.4, c1, c2, 1.5, inten, open), kBlack) << c.name;
    }
    bool anyLit = false, anyLitCovered = false;
    for (const auto& p : pts) {
      anyLit |= c.fn(p[0], p[1], 0.4, c1, c2, 1.5, 1, open) != kBlack;
      anyLitCovered |= c.fn(p[0], p[1], 0.4, c1, c2, 1.5, 1, covered) != kBlack;
    }
    EXPECT_TRUE(anyLit) << c.name;
    EXPECT_EQ(anyLitCovered, !c.occludable) << c.name;
  }
}

TEST(FxDepthLook, PortalHoleAndFade) {
  fxCtx ctx;
  // Aspect 1: r is the distance from the centre.
  EXPECT_EQ(fxPortal3D(0.5 + 0.1, 0.5, 0.3, c1, c2, 1, 1, ctx), kBlack);
  rgb inner = fxPortal3D(0.5 + 0.106, 0.5, 0.3, c1, c2, 1, 1, ctx);
  rgb ring = fxPortal3D(0.5 + 0.216, 0.5, 0.3, c1, c2, 1, 1, ctx);
  EXPECT_LT(inner.r + inner.g + inner.b, ring.r + ring.g + ring.b);
}

TEST(FxCharacters, JackMouthColumns) {
  // Aspect 1 so x = u - 0.5 and y = v - 0.5; carved points show c1 * flicker, the rest body * 0.55.
  const double t = 0;  // flicker 0.8
  const rgb carved = c1.scale(0.8f);
  struct Case {
    double x, y;
    bool open;
  } cases[] = {{0, 0.25, true}, {-0.3, 0.25, true}, {-0.2, 0.25, false}, {-0.2, 0.15, true},
               {-0.18, -0.15, true}, {0.18, -0.1, true}, {0, -0.4, false}, {0.4, 0.2, false}};
  for (const Case& c : cases) {
    rgb got = jackFace(c.x + 0.5, c.y + 0.5, t, c1, c2, 1);
    EXPECT_EQ(got == carved, c.open) << c.x << "," << c.y;
  }
}

TEST(FxCharacters, EyeFollowsTheFirstPersonsFirstPoint) {
  const double t = 1.0;
  fxCtx ctx;
  std::vector<std::vector<fxPoint>> people{{{0.5, 0.5}}};
  ctx.Live.People = people;
  // Looking straight ahead, the pupil sits at the centre whatever the colours.
  EXPECT_EQ(fxEye3D(0.5, 0.5, t, c1, c2, 1.2, 0.5, ctx), (rgb{0.01f, 0.01f, 0.02f}.scale(0.5f)));
  EXPECT_EQ(fxEye3D(0.5, 0.5, t, c2, c1, 1.2, 0.5, ctx), (rgb{0.01f, 0.01f, 0.02f}.scale(0.5f)));
  // A person with no points, or nobody, leaves the eye wandering: same picture as no people at all.
  std::vector<std::vector<fxPoint>> empty{{}};
  fxCtx none, nobodyPoints;
  nobodyPoints.Live.People = empty;
  for (double u : {0.4, 0.5, 0.6}) {
    EXPECT_EQ(fxEye3D(u, 0.5, t, c1, c2, 1.2, 1, none), fxEye3D(u, 0.5, t, c1, c2, 1.2, 1, nobodyPoints));
  }
  // During a blink (phase 0.97) the lid closes to 0.014: a point 0.02 off centre is eyelid.
  const double tBlink = 0.97 / 0.35;
  EXPECT_EQ(fxEye3D(0.5, 0.52, tBlink, c1, c2, 1, 1, none), c2.scale(0.05f));
}

TEST(FxLegacyIds, DispatchAndIntensity) {
  fxCtx ctx;
  const double u = 0.3, v = 0.6, t = 0.7;
  const rgb wave = fxLegacyPixel("no-such-id", u, v, t, c1, c2, 1, 1, 1.5, ctx);
  EXPECT_EQ(fxLegacyPixel("fx:fog", u, v, t, c1, c2, 1, 1, 1.5, ctx), wave);
  EXPECT_EQ(fxLegacyPixel("Fog", u, v, t, c1, c2, 1, 1, 1.5, ctx), wave);
  EXPECT_EQ(fxLegacyPixel("", u, v, t, c1, c2, 1, 1, 1.5, ctx), wave);
  EXPECT_NE(fxLegacyPixel("fog", u, v, t, c1, c2, 1, 1, 1.5, ctx), wave);
  for (const char* id : {"car-x", "fx:car-", "car-"}) EXPECT_EQ(fxLegacyPixel(id, u, v, t, c1, c2, 1, 1, 1.5, ctx), kBlack);

  // With inten 0: pulse, solid and the outline glow go black, fog still draws, the rest ignore it.
  for (const char* id : {"pulse", "solid", "outline", "outline-xmas"}) {
    EXPECT_EQ(fxLegacyPixel(id, u, v, t, c1, c2, 1, 0, 1.5, ctx), kBlack) << id;
  }
  EXPECT_NE(fxLegacyPixel("fog", 0.5, 0.5, 3, c1, c2, 1, 0, 1.5, ctx), kBlack);
  for (const char* id : {"web", "gift", "snow", "blood", "candy", "chase", "toxic", "aurora", "ghosts", "haunted",
                         "lightning", "eyes", "fire", "embers", "stars", "warm", "jack"}) {
    EXPECT_EQ(fxLegacyPixel(id, u, v, t, c1, c2, 1, 0, 1.5, ctx), fxLegacyPixel(id, u, v, t, c1, c2, 1, 1, 1.5, ctx))
        << id;
  }
  // "solid" facing the projector with depth known: c1 * (0.62 + 0.38 * lit) * inten.
  fxCtx flat;
  flat.DepthAt.fn = [](const void*, double, double, fxDepthSample& s) {
    s = {0.5, 0, 0, 1, true};
    return true;
  };
  EXPECT_EQ(fxLegacyPixel("solid", u, v, t, c1, c2, 1, 0.5, 1.5, flat), c1.mix(c2, 0).scale(float((0.62 + 0.38 * 0.72) * 0.5)));
}

TEST(FxCtx, DepthWarpAndPeers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  fxCtx ctx;
  ctx.DepthAt.fn = [](const void*, double u, double, fxDepthSample& s) {
    s = {u < 0.5 ? 0.4 : std::numeric_limits<double>::infinity(), 0.6, -0.8, 0, true};
    return true;
  };
  for (double bad : {nan, -0.1, 1.1}) {
    EXPECT_FALSE(ctx.SampleDepth(bad, 0.5).known);
    EXPECT_FALSE(ctx.SampleDepth(0.3, bad).known);
  }
  fxDepthSample s = ctx.SampleDepth(0.3, 0.5);
  EXPECT_TRUE(s.known);
  EXPECT_EQ(s.d, 0.4);
  fxDepthSample inf = ctx.SampleDepth(0.7, 0.5);  // an infinite depth is no depth
  EXPECT_FALSE(inf.known);
  EXPECT_EQ(inf.nz, 1.0);

  double u2, v2;
  ctx.WarpUV(0.3, 0.5, 0.25, u2, v2);
  EXPECT_EQ(u2, clamp01(0.3 + 0.6 * 0.25 * (1 - 0.5 * 0.4)));
  EXPECT_EQ(v2, clamp01(0.5 - 0.8 * 0.25 * (1 - 0.5 * 0.4)));
  ctx.WarpUV(0.3, 0.5, 0, u2, v2);
  EXPECT_EQ(u2, 0.3);
  ctx.WarpUV(0.7, 0.5, 0.25, u2, v2);
  EXPECT_EQ(u2, 0.7);

  fxCtx::Peer none = fxCtx{}.PeerInteraction(0.5, 0.5);
  EXPECT_FALSE(none.near);
  EXPECT_EQ(none.distance, 1.0);
  std::vector<fxOutline> peers{box("a", 0.0, 0.0, 0.2, 0.2), box("b", 0.6, 0.4, 0.8, 0.6)};
  ctx.Peers = peers;
  fxCtx::Peer p = ctx.PeerInteraction(0.7, 0.6);
  EXPECT_TRUE(p.near);
  EXPECT_NEAR(p.distance, 0.1, 1e-12);
  EXPECT_EQ(p.glow, static_cast<float>(1 - 4 * p.distance) * 0.35f);  // single precision throughout
  EXPECT_EQ(ctx.PeerInteraction(0.1, 0.9).glow, 0.0f);
}

}  // namespace
}  // namespace lw
