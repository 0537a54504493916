// The span kernels of the modern effects against their per-pixel forms: a run of pixels painted at once
// must give every pixel the bits the per-pixel call gives it, on a dense grid, across the kernels' chunk
// edges, and at non-finite and huge coordinates and constants; and the router hands runs to them with the
// same time and scale the per-pixel chain uses.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_prepare.h"
#include "effects/core/fx_resolve.h"
#include "effects/core/pixel_router.h"

namespace lw {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const fxClock kNow = fxClock(std::chrono::seconds(1'797'476'400));

bool same(rgb a, rgb b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every effect with a span kernel.
const char* const kSpanIds[] = {"m-tunnel", "m-frost", "m2-deepspace"};

// A dense grid over the surface and a margin around it (more than one kernel chunk), then the awkward points.
std::vector<std::array<double, 2>> points() {
  std::vector<std::array<double, 2>> p;
  for (int j = -3; j <= 63; ++j) {
    for (int i = -3; i <= 99; ++i) p.push_back({(i + 0.5) / 96, (j + 0.5) / 60});
  }
  for (double u : {0.0, 1.0, -0.0, 0.5, 1e-300, 1 - 1e-16, kNaN, kInf, -kInf, 1e18, -1e300}) {
    for (double v : {0.0, 1.0, 0.5, -0.0, 1 - 1e-16, kNaN, kInf, -kInf, 1e18, -1e300}) p.push_back({u, v});
  }
  return p;
}

struct Consts {
  double t, scale, inten, aspect;
  int room;  // 0: an empty context; 1: live audio levels; 2: a night photo's tags, room depth left of centre
             // and a window outline
};

const Consts kConsts[] = {{0, 1, 1, 16.0 / 9, 0},        {3.3, 1, 1, 16.0 / 9, 1},   {3.3, 1, 1, 16.0 / 9, 2},
                          {-7.45, 0.7, 0.35, 4.0 / 3, 2}, {4.2e8, 1.6, 1, 1, 0},      {1234.56, 1, 2.5, 0.5, 1},
                          {kNaN, 1, 1, 16.0 / 9, 0},      {1, kInf, kNaN, 1e300, 2},  {-kInf, 1e-300, -1, 0, 1}};

// The context of a Consts row.
fxCtx roomOf(int room) {
  static const fxTags night = [] {
    fxTags t;
    t.Roles = {"photo"};
    t.Themes = {"night"};
    return t;
  }();
  fxCtx ctx;
  if (room == 1) {
    ctx.Audio.HasAudio = true;
    ctx.Audio.Bass = 0.7, ctx.Audio.Mid = 0.2, ctx.Audio.BeatPulse = 0.9;
  } else if (room == 2) {
    ctx.Tags = &night;
    ctx.DepthAt.fn = [](const void*, double u, double, fxDepthSample& s) {
      s = fxDepthSample{0.4, 0.0, 0.6, 0.8, true};
      return u < 0.5;
    };
    static const std::vector<fxOutline> window{fxOutline{{}, "window", 0.2, 0.1, 0.6, 0.5}};
    ctx.Layout = window;
  }
  return ctx;
}

TEST(ModernSpan, KernelEqualsPerPixel) {
  const std::vector<std::array<double, 2>> pts = points();
  std::vector<double> u, v;
  for (const auto& [pu, pv] : pts) u.push_back(pu), v.push_back(pv);
  const int n = static_cast<int>(pts.size());
  for (const char* id : kSpanIds) {
    const modernRoute route = modernRouteOf(id);
    const std::uint32_t code = modernRouteCode(id);
    for (const Consts& k : kConsts) {
      for (const auto& [c1, c2] : {std::pair{rgb{0.9f, 0.6f, 0.3f}, rgb{0.1f, 0.2f, 0.5f}},
                                   std::pair{rgb{}, rgb{1e30f, -2, static_cast<float>(kNaN)}}}) {
        fxCtx ctx = roomOf(k.room);
        modernSurfacePrep prep;
        modernPrepareSurface(id, k.t, k.scale, k.aspect, kNow, ctx, prep);
        SpanIn in;
        in.u = u.data(), in.v = v.data(), in.n = n;
        in.t = k.t, in.scale = k.scale, in.inten = k.inten, in.aspect = k.aspect;
        in.c1 = c1, in.c2 = c2, in.now = kNow;
        std::vector<rgb> got(pts.size());
        ASSERT_TRUE(fxModernSpanCoded(code, in, ctx, got.data())) << id;
        for (int i = 0; i < n; ++i) {
          const modernCall a{id, u[i], v[i], k.t, c1, c2, k.scale, k.inten, k.aspect, kNow};
          const rgb want = fxModernLivePlanned(route, a, ctx).c;
          ASSERT_TRUE(same(got[i], want)) << id << " t=" << k.t << " u=" << u[i] << " v=" << v[i] << " got "
                                          << got[i].r << "," << got[i].g << "," << got[i].b << " want " << want.r
                                          << "," << want.g << "," << want.b;
        }
      }
    }
  }
}

// Through the router: the span form and the per-pixel chain agree, with a scale of 0 (the chain's 1) and a
// clock and speed that make the effect time.
TEST(ModernSpan, RouterHandsRunsToTheKernels) {
  modernRegister();
  const fxFamilies& fam = fxFamilyRegistry();
  const double u[] = {0.5, 0.1, 0, 1, 0.73, kNaN, 1e9, 0.25};
  const double v[] = {0.4, 0.9, 0, 1, 0.5, 0.3, -kInf, 0.75};
  constexpr int n = sizeof u / sizeof u[0];
  const double consts[][4] = {{2, -0.5, 1.5, 0.8}, {2, 1, 0, 0.8}, {7.5, 3, 1, 1}, {kNaN, 1e9, kInf, -kInf}};
  for (const char* id : kSpanIds) {
    const fxResolved r = fxResolve(id, true, fam);
    const fxRoutedPlan plan = fxPlanRouted(r.id, r.route, fam, true);
    for (const auto& k : consts) {
      SpanIn in;
      in.u = u, in.v = v, in.n = n;
      in.clock = k[0], in.speed = k[1], in.scale = k[2], in.inten = k[3], in.aspect = 1.6;
      in.c1 = rgb{0.9f, 0.6f, 0.3f}, in.c2 = rgb{0.1f, 0.2f, 0.5f}, in.now = kNow;
      const fxCtx c;
      fxCtx local = c;
      rgb got[n];
      fxShadeRoutedSpan(plan, in, local, got);
      for (int i = 0; i < n; ++i) {
        const rgb want = fxPixelRoutedPlanned(plan, kNow, u[i], v[i], in.clock, in.c1, in.c2, in.speed, in.scale,
                                              in.inten, in.aspect, c);
        ASSERT_TRUE(same(got[i], want)) << id << " point " << i << " consts " << (&k - consts);
      }
    }
  }
}

// The looks that keep their columns' values per worker answer the same whatever a worker painted before:
// frames, scales and aspects interleaved point by point on one thread against each point on a fresh one.
TEST(ModernSpan, ColumnMemoAnswersAsComputingAnew) {
  struct Ask {
    double u, v, t, scale, aspect;
  };
  std::vector<Ask> asks;
  for (double u : {0.0, 0.1, 0.1 + 1e-16, 0.5, 0.99, 1.0, -0.25, kNaN}) {
    for (double t : {0.0, 3.3, 3.3 + 1.0 / 60}) {
      for (double scale : {1.0, 1.6}) asks.push_back({u, 0.3 + 0.1 * t, t, scale, scale > 1 ? 1.0 : 16.0 / 9});
    }
  }
  for (const char* id : {"m2-aurora", "m-spectral"}) {
    const modernRoute route = modernRouteOf(id);
    auto paint = [&](const Ask& k) {
      const fxCtx ctx;
      return fxModernLivePlanned(route, {id, k.u, k.v, k.t, rgb{}, rgb{0.1f, 0.2f, 0.5f}, k.scale, 1, k.aspect, kNow},
                                 ctx)
          .c;
    };
    std::vector<rgb> interleaved;
    for (const Ask& k : asks) interleaved.push_back(paint(k));
    for (std::size_t i = 0; i < asks.size(); ++i) {
      rgb fresh;
      std::thread([&] { fresh = paint(asks[i]); }).join();
      ASSERT_TRUE(same(interleaved[i], fresh)) << id << " ask " << i;
    }
  }
}

}  // namespace
}  // namespace lw
