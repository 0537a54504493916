#include "platform/canvas.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <vector>

#include "testing/log_capture.h"

namespace lw {
namespace {

struct Pic {
  int w, h;
  std::vector<std::uint8_t> px;
  Pic(int w_, int h_) : w(w_), h(h_), px(static_cast<std::size_t>(w_) * h_ * 4, 0) {}
  const std::uint8_t* at(int x, int y) const { return px.data() + (static_cast<std::size_t>(y) * w + x) * 4; }
  BgraView view() const { return {px.data(), px.size(), w, h}; }
};

TEST(Canvas, ShapesAndClipLandInBgraOrder) {
  Pic p(40, 20);
  {
    Canvas c(p.px.data(), p.w, p.h);
    c.clear(Rgb{0, 0, 0});
    c.fillRect(0, 0, 10, 10, Rgb{255, 0, 0});
    c.pushClip(20, 0, 5, 5);
    c.fillRect(15, 0, 20, 20, Rgb{0, 0, 255});
    c.popClip();
    c.fillRoundRect(0, 10, 20, 10, 5, Rgb{0, 255, 0});
  }
  EXPECT_EQ(p.at(5, 5)[2], 255);  // red is the third byte
  EXPECT_EQ(p.at(5, 5)[0], 0);
  EXPECT_EQ(p.at(22, 2)[0], 255);  // inside the clip
  EXPECT_EQ(p.at(17, 2)[0], 0);   // outside it
  EXPECT_EQ(p.at(22, 10)[0], 0);
  EXPECT_EQ(p.at(10, 15)[1], 255);
  EXPECT_LT(p.at(0, 10)[1], 128);  // rounded corner
}

TEST(Canvas, TextStaysInsideItsMeasuredBox) {
  Pic p(200, 40);
  Canvas c(p.px.data(), p.w, p.h);
  c.clear(Rgb{0, 0, 0});
  FontSpec f;
  TextExtent e = c.measureText("Lumaweave", f);
  EXPECT_GT(e.width, 40);
  EXPECT_LT(e.width, 120);
  EXPECT_GT(c.measureText("Lumaweave Lumaweave", f).width, e.width);
  c.drawText(4, 4, "Lumaweave", f, Rgb{255, 255, 255});
  c.flush();
  int inside = 0, outside = 0;
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) {
      bool lit = p.at(x, y)[1] > 0;
      bool in = x >= 4 && x < 4 + e.width && y >= 4 && y < 4 + e.height;
      (in ? inside : outside) += lit;
    }
  }
  EXPECT_GT(inside, 50);
  EXPECT_EQ(outside, 0);
}

TEST(Canvas, PngRoundTrip) {
  Pic p(3, 2);
  for (int i = 0; i < 6; ++i) {
    p.px[i * 4] = static_cast<std::uint8_t>(i * 40);
    p.px[i * 4 + 1] = 7;
    p.px[i * 4 + 2] = 200;
  }
  const std::string path = testing::makeTempDir("lwpng") + "/p.png";
  ASSERT_TRUE(writePng(p.view(), path));
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(s), 3);
  const std::uint8_t* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  EXPECT_EQ(d[stride + 2 * 4], 200);  // pixel 5: blue 200
  EXPECT_EQ(d[stride + 2 * 4 + 2], 200);
  cairo_surface_destroy(s);
  EXPECT_FALSE(writePng(BgraView{}, path));
}

}  // namespace
}  // namespace lw
