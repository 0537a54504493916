// The hoisted forms of the heavy modern effects against their per-pixel forms: the same surface prepared
// once with the frame's invariants and once without must paint the same bits at every point, including
// points off the surface, non-finite ones and frames the hoisted form declines.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <limits>
#include <vector>

#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_hoist.h"
#include "effects/builtin/modern_prepare.h"

namespace lw {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const fxClock kNow = fxClock(std::chrono::seconds(1'797'476'400));

bool same(rgb a, rgb b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every effect with a hoisted form.
const char* const kHoisted[] = {
    "m-fireworks",    "m-embers",          "m-ghosts",        "m-eyes",          "m-witch",
    "m-stained",      "m-lava",            "m-moonbats",      "m-fireflies",     "m2-biomechanic",
    "m2-crystalline", "m2-lavafloor",      "m2-solarsurface", "m2-bioluminescence", "m2-quantumfield",
    "m2-fluidmetal",  "m2-volumetricfog",  "m2-frostedglass", "m2-aurora",       "m-clock"};

struct Frame {
  double t, scale, aspect;
  bool hoists;  // whether the frame is within the hoisted form's range
};

const Frame kFrames[] = {
    {0, 1, 16.0 / 9, true},    {0.31, 1, 16.0 / 9, true}, {1.9, 0.7, 4.0 / 3, true}, {3.3, 1.6, 1, true},
    {-7.45, 1, 2.4, true},     {1234.56, 1, 0.5, true},   {4.2e8, 1, 16.0 / 9, true}, {2e9, 1, 16.0 / 9, false},
    {kNaN, 1, 16.0 / 9, false}, {kInf, 1, 1, false},      {1, 1, 1e7, false},
};

// A dense grid over the surface and a margin around it, then the awkward points.
std::vector<std::array<double, 2>> points() {
  std::vector<std::array<double, 2>> p;
  for (int j = -3; j <= 63; ++j) {
    for (int i = -3; i <= 99; ++i) p.push_back({(i + 0.5) / 96, (j + 0.5) / 60});
  }
  for (double u : {0.0, 1.0, -0.0, 1e-300, 1 - 1e-16, kNaN, kInf, -kInf, 1e18, -1e300}) {
    for (double v : {0.0, 1.0, 0.5, 1 - 1e-16, kNaN, kInf, -kInf, 1e18, -1e300}) p.push_back({u, v});
  }
  return p;
}

// Paints every point with the call's time, scale and aspect through both contexts; the first difference fails.
void expectSame(const char* id, const fxCtx& hoisted, const fxCtx& plain, double t, double scale, double aspect) {
  static const std::vector<std::array<double, 2>> pts = points();
  const fxClock now = kNow;
  const modernRoute route = modernRouteOf(id);
  for (const auto& [u, v] : pts) {
    for (const auto& [c1, inten] : {std::pair{rgb{0.9f, 0.6f, 0.3f}, 1.0}, std::pair{rgb{}, 0.35}}) {
      const modernCall a{id, u, v, t, c1, rgb{0.1f, 0.2f, 0.5f}, scale, inten, aspect, now};
      const rgb want = fxModernLivePlanned(route, a, plain).c;
      const rgb got = fxModernLivePlanned(route, a, hoisted).c;
      ASSERT_TRUE(same(got, want)) << id << " t=" << t << " scale=" << scale << " aspect=" << aspect << " u=" << u
                                   << " v=" << v << " got " << got.r << "," << got.g << "," << got.b << " want "
                                   << want.r << "," << want.g << "," << want.b;
    }
  }
}

TEST(ModernHoist, HoistedEqualsPerPixel) {
  for (const char* id : kHoisted) {
    for (const Frame& f : kFrames) {
      fxCtx hoisted;
      modernSurfacePrep prep;
      modernPrepareSurface(id, f.t, f.scale, f.aspect, kNow, hoisted, prep);
      ASSERT_EQ(hoisted.ModernHoist != nullptr, f.hoists) << id << " t=" << f.t << " aspect=" << f.aspect;
      fxCtx plain = hoisted;
      plain.ModernHoist = nullptr;
      expectSame(id, hoisted, plain, f.t, f.scale, f.aspect);
    }
  }
}

// A frame prepared for one time, scale or aspect is not used for another: the call falls back to its
// per-pixel form rather than painting another frame's shells.
TEST(ModernHoist, StaleFrameFallsBack) {
  for (const char* id : kHoisted) {
    fxCtx ctx;
    modernSurfacePrep prep;
    modernPrepareSurface(id, 2.0, 1, 16.0 / 9, kNow, ctx, prep);
    ASSERT_NE(ctx.ModernHoist, nullptr) << id;
    fxCtx plain = ctx;
    plain.ModernHoist = nullptr;
    expectSame(id, ctx, plain, 2.5, 1, 16.0 / 9);
    expectSame(id, ctx, plain, 2.0, 2, 16.0 / 9);
    expectSame(id, ctx, plain, 2.0, 1, 1.5);
  }
}

}  // namespace
}  // namespace lw
