#include "render/row_painter.h"

#include <gtest/gtest.h>

#include "render/frame.h"
#include "render/plan.h"
#include "testing/log_lines.h"

namespace lw {
namespace {

struct Fixture {
  plan p;
  Frame f = newFrame(8, 6);
  Assign a;
  fxCtx ctx;
  std::vector<std::uint8_t> drew = std::vector<std::uint8_t>(1, 0);
  SurfacePaint sp;

  Fixture() {
    p.x0 = 2, p.y0 = 1, p.w = 4, p.h = 3;
    for (int i = 0; i < 12; ++i) p.mask.push_back(i % 2 ? 255 : 0);  // every other pixel covered
    std::fill(f.Pix.begin(), f.Pix.end(), std::uint8_t{7});
    a.type = "media";
    sp.pl = &p;
    sp.frame = &f;
    sp.assign = &a;
    sp.ctx = &ctx;
    sp.kind = PaintKind::Placeholder;
    sp.drew = drew;
  }
  const std::uint8_t* px(std::int64_t x, std::int64_t y) const { return &f.Pix[static_cast<std::size_t>(4 * (y * 8 + x))]; }
};

TEST(RowPainter, UncoveredPixelsKeepAllFourBytes) {
  Fixture t;
  ASSERT_TRUE(paintInputsValid(t.sp));
  paintRows(t.sp, 0, 3, 0);
  for (std::int64_t y = 0; y < 6; ++y) {
    for (std::int64_t x = 0; x < 8; ++x) {
      const bool inBox = x >= 2 && x < 6 && y >= 1 && y < 4;
      const bool covered = inBox && ((y - 1) * 4 + (x - 2)) % 2 == 1;
      const std::uint8_t* p = t.px(x, y);
      if (covered) {
        EXPECT_EQ(p[0], 25);  // the grey placeholder replaces the old colour
        EXPECT_EQ(p[3], 255);
      } else {
        EXPECT_EQ(p[0], 7);
        EXPECT_EQ(p[3], 7) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(t.drew[0], 1);
}

TEST(RowPainter, ZeroFadeKeepsColourButClaimsThePixel) {
  Fixture t;
  t.sp.fade = 0;
  paintRows(t.sp, 0, 3, 0);
  const std::uint8_t* p = t.px(3, 1);
  EXPECT_EQ(p[0], 7);
  EXPECT_EQ(p[2], 7);
  EXPECT_EQ(p[3], 255);
  EXPECT_EQ(t.drew[0], 0);
}

TEST(RowPainter, SizesAreCheckedBeforePainting) {
  Fixture t;
  t.p.mask.pop_back();
  std::string why;
  EXPECT_FALSE(paintInputsValid(t.sp, &why));
  EXPECT_EQ(why, "mask size");
  Fixture u;
  u.p.x0 = 6;  // the box would reach past the frame's right edge
  EXPECT_FALSE(paintInputsValid(u.sp, &why));
  EXPECT_EQ(why, "box outside the frame");
  Fixture v;
  mediaCache mc;
  mc.pix.resize(5);
  v.sp.mc = &mc;
  EXPECT_FALSE(paintInputsValid(v.sp, &why));
  EXPECT_EQ(why, "media cache size");
  // A worker slot beyond the flags is a fault of that call only.
  testing::takeLogLines();
  paintRows(t.sp, 0, 1, 5);
  EXPECT_EQ(testing::takeLogLines(), std::vector<std::string>{"PANIC painting rows 0-1 of a surface: worker slot"});
}

TEST(RowPainter, CacheServesOnlyThePixelsItFilled) {
  Fixture t;
  mediaCache mc;
  mc.pix.assign(36, 0);
  mc.have.assign(12, 0);
  mc.fresh = false;
  mc.have[1] = 1;  // only box pixel (1, 0) was filled, with white
  mc.pix[3] = mc.pix[4] = mc.pix[5] = 255;
  t.sp.mc = &mc;
  t.sp.kind = PaintKind::Cached;
  paintRows(t.sp, 0, 3, 0);
  EXPECT_EQ(t.px(3, 1)[0], 255);
  EXPECT_EQ(t.px(5, 1)[0], 7);  // covered, but never filled: left alone, not painted black
  EXPECT_EQ(t.px(5, 1)[3], 7);
}

TEST(RowPainter, LivingObjectIDs) {
  for (const char* id : {"m-candles", "pulse", "twinkle", "m-fireflies"}) EXPECT_TRUE(livingObjectID(id)) << id;
  for (const char* id : {"m-candle", "Pulse", "m-tunnel", ""}) EXPECT_FALSE(livingObjectID(id)) << id;
}

}  // namespace
}  // namespace lw
