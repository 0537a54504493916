#include "effects/core/fx_ctx.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "media/picture_decode.h"

namespace lw {
namespace {

// A sampler that answers a fixed sample everywhere.
struct FixedSampler {
  fxDepthSample s;
  static bool call(const void* user, double, double, fxDepthSample& out) {
    out = static_cast<const FixedSampler*>(user)->s;
    return out.known;
  }
};

fxCtx withSampler(const FixedSampler& f) {
  fxCtx c;
  c.DepthAt = {&FixedSampler::call, &f};
  return c;
}

void expectNeutral(const fxDepthSample& s) {
  EXPECT_FALSE(s.known);
  EXPECT_EQ(s.d, 0);
  EXPECT_EQ(s.nx, 0);
  EXPECT_EQ(s.ny, 0);
  EXPECT_EQ(s.nz, 1);
}

TEST(FxCtx, SampleDepthBoundsAndNonFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  FixedSampler good{{0.4, 0.6, 0, 0.8, true}};
  fxCtx c = withSampler(good);
  fxDepthSample s = c.SampleDepth(1.0, 0.0);
  EXPECT_TRUE(s.known);
  EXPECT_DOUBLE_EQ(s.d, 0.4);
  struct {
    double u, v;
  } outside[] = {{1.0000001, 0.5}, {-1e-9, 0.5}, {0.5, nan}, {INFINITY, 0.5}};
  for (auto [u, v] : outside) expectNeutral(c.SampleDepth(u, v));

  FixedSampler badNormal{{0.4, nan, 0, 1, true}};
  expectNeutral(withSampler(badNormal).SampleDepth(0.5, 0.5));

  // A sampler that fails does not fall back on the depth map.
  std::vector<float> d(4, 0.7f);
  fxDepthMap map{2, 2, d};
  FixedSampler fails{{0.1, 0, 0, 1, false}};
  fxCtx both = withSampler(fails);
  both.Depth = &map;
  expectNeutral(both.SampleDepth(0.5, 0.5));
  fxCtx mapOnly;
  mapOnly.Depth = &map;
  EXPECT_TRUE(mapOnly.SampleDepth(1.0, 1.0).known);
  EXPECT_FLOAT_EQ(mapOnly.SampleDepth(1.0, 1.0).d, 0.7f);
  expectNeutral(fxCtx{}.SampleDepth(0.5, 0.5));
}

TEST(FxCtx, WarpUVNeutralAndClamped) {
  FixedSampler tilt{{0.0, 1, -1, 0, true}};
  fxCtx c = withSampler(tilt);
  double u = -1, v = -1;
  c.WarpUV(0.3, 0.7, 0, u, v);
  EXPECT_EQ(u, 0.3);
  EXPECT_EQ(v, 0.7);
  c.WarpUV(0.99, 0.01, 0.05, u, v);
  EXPECT_EQ(u, 1.0);
  EXPECT_EQ(v, 0.0);
  c.WarpUV(0.5, 0.5, 0.05, u, v);
  EXPECT_DOUBLE_EQ(u, 0.55);
  EXPECT_DOUBLE_EQ(v, 0.45);
  fxCtx none;
  none.WarpUV(0.2, 0.4, 0.05, u, v);
  EXPECT_EQ(u, 0.2);
  EXPECT_EQ(v, 0.4);
}

TEST(FxCtx, PeerInteraction) {
  struct Case {
    double cx;  // peer centre x; the pixel is at (0.5, 0.5)
    bool near;
    double dist;
    float glow;
  } cases[] = {
      {0.6, true, 0.1, 0.21f},
      {0.75, false, 0.25, 0},
      {0.9, false, 0.4, 0},
  };
  for (const Case& k : cases) {
    fxOutline o;
    o.X0 = k.cx - 0.05;
    o.X1 = k.cx + 0.05;
    o.V0 = 0.4;
    o.V1 = 0.6;
    std::vector<fxOutline> peers{o};
    fxCtx c;
    c.Peers = peers;
    fxCtx::Peer p = c.PeerInteraction(0.5, 0.5);
    EXPECT_EQ(p.near, k.near) << k.cx;
    EXPECT_NEAR(p.distance, k.dist, 1e-12) << k.cx;
    EXPECT_FLOAT_EQ(p.glow, k.glow) << k.cx;  // within float rounding
  }
  fxCtx::Peer none = fxCtx{}.PeerInteraction(0.5, 0.5);
  EXPECT_FALSE(none.near);
  EXPECT_EQ(none.distance, 1);
  EXPECT_EQ(none.glow, 0);
}

TEST(FxCtx, NormalsOnlyWithExactLength) {
  std::vector<float> n(2 * 3 * 3, 0.f);
  fxCtx c;
  fxSetNormals(c, n, 2, 3);
  EXPECT_EQ(c.Normals.size(), 18u);
  EXPECT_EQ(c.NW, 2);
  fxSetNormals(c, std::span<const float>(n).first(17), 2, 3);
  EXPECT_TRUE(c.Normals.empty());
  EXPECT_EQ(c.NW, 0);
  EXPECT_EQ(c.NH, 0);
  fxSetNormals(c, {}, 0, 0);
  EXPECT_TRUE(c.Normals.empty());
}

TEST(FxCtx, ElementLookup) {
  static RGBAPicture pic;
  fxCtx c;
  EXPECT_EQ(ctxElement("star", c), nullptr);
  c.Elements = {[](const void*, std::string_view name) -> const RGBAPicture* {
                  return name == "star" ? &pic : nullptr;
                },
                nullptr};
  EXPECT_EQ(ctxElement("star", c), &pic);
  EXPECT_EQ(ctxElement("moon", c), nullptr);
}

}  // namespace
}  // namespace lw
