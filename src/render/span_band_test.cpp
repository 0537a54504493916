// Effect and black surfaces through the scene pass against hashes that pin the row painter's output byte for
// byte: tilted and sliver surfaces (runs that start and stop inside a row), soft edges (every mask level),
// dimmed, faded and over-bright surfaces, runs longer than one painting chunk.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/builtin/modern_chain.h"
#include "render/frame.h"
#include "render/renderer.h"
#include "testing/one_surface_scene.h"

namespace lw {
namespace {

struct EffectCase {
  const char* name;
  std::vector<Point> poly;
  const char* id;
  double feather, brightness, opacity, fade;
  std::uint64_t golden;  // hash of three frames in a row
};

const std::vector<Point> kTilted{{0.08, 0.12}, {0.93, 0.03}, {0.97, 0.91}, {0.02, 0.84}};
const std::vector<Point> kFull{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const std::vector<Point> kSliver{{0.3, 0.2}, {0.36, 0.25}, {0.31, 0.8}, {0.29, 0.7}};

TEST(SpanBand, EffectFramesKeepTheirHashes) {
  modernRegister();
  const EffectCase cases[] = {
      {"tilted tunnel", kTilted, "m-tunnel", 0, 1, 1, 1, 10498366070498619704u},
      {"soft tunnel, dimmed and faded", kTilted, "m-tunnel", 0.08, 0.7, 0.8, 0.6, 2383473092640024326u},
      {"full-frame tunnel, over-bright", kFull, "m-tunnel", 0, 2.5, 1, 1, 14400321407979883890u},
      {"tilted black id", kTilted, "car-red", 0.05, 1, 0.7, 0.8, 16941851327889038779u},
      {"full-frame black id", kFull, "car-red", 0, 1, 1, 1, 236188052722100270u},
      {"sliver wave", kSliver, "wave-unknown", 0.02, 1.3, 1, 1, 9299318540684347135u},
      {"soft fog", kTilted, "fog", 0.1, 1, 0.9, 1, 12870908293603757941u},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.name);
    Assign a;
    a.type = "fx";
    a.id = c.id;
    a.c1 = "#e08040";
    a.c2 = "#102050";
    const testing::OneSurfaceScene one =
        testing::oneSurfaceScene({"wall", c.poly, "wall", c.feather, c.brightness, c.opacity}, a, 640, 360);
    auto r = newRenderer(one.project, "");
    r->exportVirtual = true;
    std::uint64_t h = testing::kFnvStart;
    for (int i = 0; i < 3; ++i) {
      Frame f = newFrame(640, 360);
      for (std::size_t p = 0; p < f.Pix.size(); ++p) f.Pix[p] = static_cast<std::uint8_t>(p * 13 + 5);
      r->RenderScene(one.scene, f, {}, 1 + i / 30.0, c.fade);
      h = testing::fnvCombine(h, testing::fnvHash(f.Pix));
    }
    EXPECT_EQ(h, c.golden);
  }
}

}  // namespace
}  // namespace lw
