#include "wled/wled_feed.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

using namespace std::chrono_literals;

constexpr Clock::Duration kInterval = std::chrono::nanoseconds(33'333'333);

// A BGRA frame whose pixel (x, y) is blue x, green y, red x + y (each modulo 256).
std::vector<std::uint8_t> ramp(int w, int h) {
  std::vector<std::uint8_t> pix(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &pix[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(x + y);
      p[3] = 77;
    }
  }
  return pix;
}

TEST(WLEDFeed, ThrottleCountsRefusalsAndMalformedFramesRestartTheGap) {
  FakeClock clock;
  WLEDFeed f(clock);
  const auto pix = ramp(8, 4);
  EXPECT_TRUE(f.OfferBGRA(pix, 8, 4, kInterval, true, ""));
  clock.advance(10ms);
  EXPECT_FALSE(f.OfferBGRA(pix, 8, 4, kInterval, true, ""));
  EXPECT_EQ(f.Dropped(), 1);
  clock.advance(15ms);  // 25 ms after the accepted one: the refused offer did not move the gap
  EXPECT_FALSE(f.OfferBGRA(std::span(pix).first(8 * 4 * 4 - 1), 8, 4, kInterval, true, ""));
  clock.advance(10ms);
  EXPECT_FALSE(f.OfferBGRA(pix, 8, 4, kInterval, true, ""));  // the malformed one started a new gap
  EXPECT_EQ(f.Dropped(), 2);
  clock.advance(15ms);
  EXPECT_FALSE(f.OfferBGRA(pix, 0, 4, kInterval, true, ""));
  EXPECT_EQ(f.Dropped(), 2);  // malformed offers are not counted
}

TEST(WLEDFeed, BoxAverages) {
  struct Case {
    int w, h, wantW, wantH;
  } cases[] = {{64, 3, 64, 3}, {65, 3, 32, 1}, {1920, 1080, 64, 36}, {1280, 720, 64, 36}, {1920, 20, 64, 1}};
  for (const Case& c : cases) {
    FakeClock clock;
    WLEDFeed f(clock);
    const auto pix = ramp(c.w, c.h);
    ASSERT_TRUE(f.OfferBGRA(pix, c.w, c.h, kInterval, true, "s"));
    auto [frame, ok] = f.Sample();
    ASSERT_TRUE(ok);
    ASSERT_EQ(frame.W, c.wantW) << c.w;
    ASSERT_EQ(frame.H, c.wantH) << c.w;
    // Every output pixel is the truncated mean of its source box, as R, G, B, 255.
    for (int j = 0; j < frame.H; ++j) {
      for (int k = 0; k < frame.W; ++k) {
        const int x0 = c.w * k / frame.W, x1 = c.w * (k + 1) / frame.W;
        const int y0 = c.h * j / frame.H, y1 = c.h * (j + 1) / frame.H;
        long r = 0, g = 0, b = 0;
        for (int y = y0; y < y1; ++y) {
          for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = &pix[(static_cast<std::size_t>(y) * c.w + x) * 4];
            r += p[2];
            g += p[1];
            b += p[0];
          }
        }
        const long n = static_cast<long>(x1 - x0) * (y1 - y0);
        const std::uint8_t* o = &(*frame.RGBA)[(static_cast<std::size_t>(j) * frame.W + k) * 4];
        ASSERT_EQ(o[0], r / n) << c.w << " " << k << "," << j;
        ASSERT_EQ(o[1], g / n);
        ASSERT_EQ(o[2], b / n);
        ASSERT_EQ(o[3], 255);
      }
    }
  }
  // 1920 x 20: each pixel averages 30 x 20 source pixels; the RGBA form takes red from byte 0.
  FakeClock clock;
  WLEDFeed f(clock);
  std::vector<std::uint8_t> rgba(1920 * 20 * 4, 0);
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 200;
  ASSERT_TRUE(f.Offer(rgba, 1920, 20, kInterval, true, ""));
  EXPECT_EQ((*f.Sample().first.RGBA)[0], 200);
  EXPECT_EQ((*f.Sample().first.RGBA)[2], 0);
}

TEST(WLEDFeed, FreshnessRunningAndScene) {
  FakeClock clock;
  WLEDFeed f(clock);
  const auto pix = ramp(4, 4);
  EXPECT_FALSE(f.Sample().second);
  ASSERT_TRUE(f.OfferBGRA(pix, 4, 4, kInterval, true, "a"));
  const auto firstAt = f.Scene().second;
  EXPECT_EQ(f.Scene().first, "a");
  clock.advance(1s);
  EXPECT_TRUE(f.Sample().second);  // exactly 1 s old
  clock.advance(200ms);
  EXPECT_FALSE(f.Running());
  ASSERT_TRUE(f.OfferBGRA(pix, 4, 4, kInterval, true, "a"));
  EXPECT_EQ(f.Scene().second, firstAt);
  clock.advance(30ms);
  ASSERT_TRUE(f.OfferBGRA(pix, 4, 4, kInterval, false, "b"));
  EXPECT_FALSE(f.Sample().second);  // fresh, but the show is not running
  EXPECT_EQ(f.Scene(), std::make_pair(std::string("b"), clock.now()));
}

}  // namespace
}  // namespace lw
