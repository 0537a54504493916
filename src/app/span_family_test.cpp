// A family written only against the family descriptor (the test family) registers, claims its ids and paints
// through the real scene pass, and two renderers paint it at once, each with its own prepared state, while
// the family's shared cache hands both the same palette.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "effects/core/pixel_router.h"
#include "render/frame.h"
#include "render/renderer.h"
#include "testing/span_test_family.h"

namespace lw {
namespace {

std::shared_ptr<Project> wallProject() {
  auto p = std::make_shared<Project>();
  p->map.mode = "identity";
  p->output.brightness = 1;
  p->output.gamma = 1;
  Surface s;
  s.id = s.name = "wall";
  s.cls = "wall";
  s.poly = std::vector<Point>{{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}};
  p->surfaces = std::vector<Surface>{s};
  return p;
}

Scene sceneOf(const std::string& id, const std::string& c1, const std::string& c2) {
  Scene sc;
  Assign a;
  a.type = "fx";
  a.id = id;
  a.c1 = c1;
  a.c2 = c2;
  sc.assign = std::map<std::string, Assign>{{"wall", a}};
  sc.duration = 60;
  return sc;
}

// The bytes a palette colour leaves on a black frame at full coverage.
std::uint32_t bytesOf(rgb c) {
  auto b = [](float x) { return static_cast<std::uint32_t>(std::min(255.0f, std::max(0.0f, x * 255.0f))); };
  return b(c.b) | b(c.g) << 8 | b(c.r) << 16;
}

std::uint32_t pixelAt(const Frame& f, std::int64_t x, std::int64_t y) {
  const std::uint8_t* p = &f.Pix[static_cast<std::size_t>((y * f.W + x) * 4)];
  return p[0] | p[1] << 8 | p[2] << 16;
}

TEST(SpanFamily, RegistersClaimsAndPaintsThroughTheScenePass) {
  fxFamilies& reg = fxFamilyRegistry();
  ASSERT_TRUE(testing::registerSpanTestFamily(reg));
  ASSERT_TRUE(testing::registerSpanTestFamily(reg));  // once only
  EXPECT_FALSE(fxRegisterFamily(reg.families, testing::spanTestFamily()));

  const rgb c1 = parseHex("#ff8000", {}), c2 = parseHex("#001040", {});
  // A single pixel without a plan (a thumbnail) paints the same colour the family's own formula gives.
  EXPECT_EQ(fxPixelClk("test-rings", {}, 0.3, 0.6, 1.25, c1, c2, 1, 1, 1, 1.6),
            testing::spanTestPixel(2, 0.3, 0.6, 1.25, c1, c2));
  EXPECT_EQ(fxPixelClk("test-nothing", {}, 0.3, 0.6, 1.25, c1, c2, 1, 1, 1, 1.6),
            fxLegacyPixel("test-nothing", 0.3, 0.6, 1.25, c1, c2, 1, 1, 1.6, fxCtx{}));

  std::set<std::uint32_t> palette;
  for (int i = 0; i < 16; ++i) palette.insert(bytesOf(c2.mix(c1, static_cast<float>(i) / 15.0f)));
  auto r = newRenderer(wallProject(), "");
  for (const char* id : {"test-bands", "test-rings"}) {
    Frame f = newFrame(64, 48);
    r->RenderScene(sceneOf(id, "#ff8000", "#001040"), f, {}, 1.5, 1);
    EXPECT_EQ(f.renderedFX, std::vector<std::string>{id});
    std::set<std::uint32_t> seen;
    for (std::int64_t y = 14; y < 34; ++y) {
      for (std::int64_t x = 18; x < 46; ++x) {
        const std::uint32_t c = pixelAt(f, x, y);
        EXPECT_TRUE(palette.contains(c)) << id << " at " << x << "," << y;
        seen.insert(c);
      }
    }
    EXPECT_GE(seen.size(), 4u) << id;
    EXPECT_EQ(pixelAt(f, 2, 2), 0u);  // outside the surface
    Frame later = newFrame(64, 48);
    r->RenderScene(sceneOf(id, "#ff8000", "#001040"), later, {}, 2.5, 1);
    EXPECT_NE(later.Pix, f.Pix) << id << " moves with time";
  }
}

// Show and preview paint the same family at once, each preparing its own state every frame; the palette
// comes from the family's shared cache, built once for the colour pair. Same clock, same frames.
TEST(SpanFamilyConcurrency, ShowAndPreviewPaintTheSameFamilyAtOnce) {
  ASSERT_TRUE(testing::registerSpanTestFamily(fxFamilyRegistry()));
  const Scene sc = sceneOf("test-rings", "#20c0a0", "#400010");
  const int builtBefore = testing::spanTestPalettesBuilt();
  constexpr int kFrames = 12;
  std::vector<Frame> show(kFrames), preview(kFrames);
  auto paint = [&](std::vector<Frame>& out) {
    auto r = newRenderer(wallProject(), "");
    for (int i = 0; i < kFrames; ++i) {
      out[static_cast<std::size_t>(i)] = newFrame(320, 180);
      r->RenderScene(sc, out[static_cast<std::size_t>(i)], {}, 0.25 * i, 1);
    }
  };
  {
    std::jthread a([&] { paint(show); });
    std::jthread b([&] { paint(preview); });
  }
  EXPECT_EQ(testing::spanTestPalettesBuilt(), builtBefore + 1);
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_EQ(show[static_cast<std::size_t>(i)].Pix, preview[static_cast<std::size_t>(i)].Pix) << "frame " << i;
  }
  EXPECT_NE(show[0].Pix, show[1].Pix);
}

}  // namespace
}  // namespace lw
