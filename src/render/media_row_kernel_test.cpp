#include "render/media_row_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "render/frame.h"
#include "render/paint_helpers.h"
#include "render/picture_cache.h"
#include "media/picture_decode.h"
#include "render/plan.h"
#include "render/renderer.h"
#include "media/video/video_source.h"
#include "testing/one_surface_scene.h"
#include "testing/png_write.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

std::vector<std::uint8_t> rgbaPattern(int w, int h, int seed) {
  std::vector<std::uint8_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      px.insert(px.end(), {std::uint8_t(i * 37 + seed), std::uint8_t(x * 29 + y * 7 + seed),
                           std::uint8_t(y * 53 + 3 * seed),
                           std::uint8_t((i + seed) % 5 == 0 ? 128 : 255)});
    }
  return px;
}

// Shows each picture for two requests in a row, so the painter sees a repeated frame after every new one.
class PairedVideo final : public VidSrc {
 public:
  VideoFrame frame() override {
    std::lock_guard lk(mu_);
    const std::int64_t serial = n_++ / 2 + 1;
    auto p = std::make_shared<RGBAPicture>();
    p->w = 21, p->h = 12, p->stride = 4 * 21 + 8;  // rows with a gap
    p->pix.resize(static_cast<std::size_t>(p->stride * p->h));
    const auto src = rgbaPattern(21, 12, static_cast<int>(serial * 11));
    for (int y = 0; y < 12; ++y)
      std::copy_n(&src[static_cast<std::size_t>(y * 21 * 4)], 21 * 4, &p->pix[static_cast<std::size_t>(y * p->stride)]);
    return {p, serial};
  }
  VideoFrame frameAt(std::int64_t) override { return frame(); }
  void close() override {}

 private:
  std::mutex mu_;
  std::int64_t n_ = 0;
};

struct MediaCase {
  const char* name;
  std::vector<Point> poly;
  const char* url;   // "wide.png", "tall.png", "dot.png" or "clip.mp4"
  const char* fit;
  double feather, brightness, opacity, fade;
  std::uint64_t golden;  // hash of four frames in a row
};

const std::vector<Point> kTilted{{0.08, 0.12}, {0.93, 0.03}, {0.97, 0.91}, {0.02, 0.84}};
const std::vector<Point> kFull{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const std::vector<Point> kSliver{{0.3, 0.2}, {0.36, 0.25}, {0.31, 0.8}, {0.29, 0.7}};

// Frames of media surfaces through the scene pass, the first painting the picture and the later ones
// reading it back (a still) or alternating new and repeated pictures (a video), against hashes that pin
// the painter's output byte for byte.
TEST(MediaRowKernel, SceneFramesKeepTheirHashes) {
  testing::TempDir tmp;
  testing::writeRgba8Png(tmp / "content" / "wide.png", 37, 23, rgbaPattern(37, 23, 1));
  testing::writeRgba8Png(tmp / "content" / "tall.png", 9, 31, rgbaPattern(9, 31, 2));
  testing::writeRgba8Png(tmp / "content" / "dot.png", 1, 3, rgbaPattern(1, 3, 3));
  testing::writeFile(tmp / "content" / "clip.mp4", "x");
  const MediaCase cases[] = {
      {"tilted cover", kTilted, "wide.png", "", 0, 1, 1, 1, 8638323808787021783u},
      {"tilted tall cover", kTilted, "tall.png", "cover", 0, 1, 1, 1, 6875623315263316275u},
      {"tilted stretch, soft and dim", kTilted, "wide.png", "stretch", 0.08, 0.7, 0.8, 0.6, 246005590279536322u},
      {"full frame photo fit", kFull, "tall.png", "photo", 0, 1.3, 1, 1, 8823051146039906770u},
      {"one-column picture", kSliver, "dot.png", "", 0.02, 1, 0.5, 1, 17886670597881779399u},
      {"tilted video", kTilted, "clip.mp4", "", 0, 1, 1, 1, 12523114158049470937u},
      {"soft video, over-bright", kFull, "clip.mp4", "stretch", 0.1, 2.5, 0.9, 0.75, 7644271451156451685u},
  };
  for (const MediaCase& c : cases) {
    SCOPED_TRACE(c.name);
    Assign a;
    a.type = "media";
    a.src = MediaSrc{std::string_view(c.url) == "clip.mp4" ? "video" : "image", c.url, ""};
    a.fit = c.fit;
    const testing::OneSurfaceScene one = testing::oneSurfaceScene(
        {"screen", c.poly, "picture", c.feather, c.brightness, c.opacity}, a, 320, 180);
    const Scene& sc = one.scene;
    auto r = newRenderer(one.project, tmp / "content");
    r->exportVirtual = true;
    auto vid = std::make_shared<PairedVideo>();
    r->openVideoFn = [vid](const std::string&) -> Result<VidSrcPtr> { return VidSrcPtr(vid); };
    std::uint64_t h = testing::kFnvStart;
    std::int64_t lit = 0;
    for (int i = 0; i < 4; ++i) {
      Frame f = newFrame(320, 180);
      r->RenderScene(sc, f, {}, 1 + i / 30.0, c.fade);
      h = testing::fnvCombine(h, testing::fnvHash(f.Pix));
      for (std::size_t p = 0; p < f.Pix.size(); p += 4) lit += f.Pix[p] | f.Pix[p + 1] | f.Pix[p + 2] ? 1 : 0;
    }
    EXPECT_GT(lit, 400);
    r->closeVideoResources();
    EXPECT_EQ(h, c.golden);
  }
}


constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::uint32_t bitsOf(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, 4);
  return b;
}

// The same bits, or both NaN.
bool sameDouble(double a, double b) { return std::memcmp(&a, &b, 8) == 0 || (std::isnan(a) && std::isnan(b)); }

RGBAPicture picture(std::int64_t w, std::int64_t h, std::int64_t stride, int seed) {
  RGBAPicture p;
  p.w = w, p.h = h, p.stride = stride;
  p.pix.assign(static_cast<std::size_t>(stride * h), 0);
  const auto src = rgbaPattern(static_cast<int>(w), static_cast<int>(h), seed);
  for (std::int64_t y = 0; y < h; ++y)
    std::copy_n(&src[static_cast<std::size_t>(y * w * 4)], w * 4, &p.pix[static_cast<std::size_t>(y * stride)]);
  return p;
}

// The sampler equals sampleImg bit for bit on a table of positions: centres and edges of texels, the
// borders, just outside them, NaN, infinities and huge values; for pictures of one texel, one row, one
// column and rows with a gap.
TEST(MediaRowKernel, SamplerEqualsThePixelSampler) {
  const double coords[] = {0, 1, 0.5, 1.0 / 3, 0.999999999, 1e-300, -0.0, -1e-9, 1.0000001, -3, 7.25,
                           kNaN, kInf, -kInf, 1e300, -1e300, 0.123456789, 0.87654321};
  std::vector<double> us, vs;
  for (double u : coords)
    for (double v : coords) us.push_back(u), vs.push_back(v);
  const RGBAPicture pics[] = {picture(1, 1, 4, 1), picture(7, 1, 28, 2), picture(1, 5, 4, 3),
                              picture(37, 23, 37 * 4 + 12, 4)};
  for (const RGBAPicture& pic : pics) {
    SCOPED_TRACE(::testing::Message() << pic.w << "x" << pic.h);
    for (std::size_t at = 0; at < us.size(); at += kMediaRun) {
      const int n = static_cast<int>(std::min<std::size_t>(kMediaRun, us.size() - at));
      std::vector<std::uint8_t> use(static_cast<std::size_t>(n), 1);
      std::vector<float> bgr(static_cast<std::size_t>(4 * n), -1);
      use[3] = 0;  // left as it was
      sampleRow(pic, &us[at], &vs[at], use.data(), n, bgr.data());
      for (int i = 0; i < n; ++i) {
        const float* got = &bgr[static_cast<std::size_t>(4 * i)];
        if (!use[static_cast<std::size_t>(i)]) {
          EXPECT_EQ(got[0], -1);
          continue;
        }
        const double u = us[at + static_cast<std::size_t>(i)], v = vs[at + static_cast<std::size_t>(i)];
        const RGB3 want = sampleImg(pic, u, v);
        ASSERT_EQ(bitsOf(got[0]), bitsOf(want.b)) << u << ", " << v;
        ASSERT_EQ(bitsOf(got[1]), bitsOf(want.g)) << u << ", " << v;
        ASSERT_EQ(bitsOf(got[2]), bitsOf(want.r)) << u << ", " << v;
      }
    }
  }
}

// Row positions equal the row homography followed by the fit, for tilted, flat and degenerate rows and
// surfaces wider and narrower than the picture.
TEST(MediaRowKernel, RowPositionsEqualThePixelForm) {
  Homography tilted{{1.1, 0.2, -0.05, -0.1, 0.9, 0.02, 0.3, -0.2, 1.0}};
  Homography vanishing{{1, 0, 0, 0, 1, 0, 1, 0, -0.5}};  // d crosses 0 inside the row: inf and NaN
  const RGBAPicture wide = picture(8, 2, 32, 0), tall = picture(2, 8, 8, 0);
  struct Case {
    const Homography* h;
    const RGBAPicture* pic;
    double aspect;
    bool stretch;
  };
  const Case cases[] = {{&tilted, &wide, 1.7, false}, {&tilted, &tall, 1.7, false}, {&tilted, &wide, 1.7, true},
                        {&vanishing, &wide, 0.5, false}, {&vanishing, &tall, kNaN, false}};
  for (const Case& c : cases) {
    for (const double y : {0.0, 0.37, 1.0}) {
      const quadRowH q = rowOf(*c.h, y);
      const MediaFit fit = mediaFitOf(*c.pic, c.aspect, c.stretch);
      double u[kMediaRun], v[kMediaRun];
      mediaRowUV(q, fit, 320, 40, 200, u, v);
      for (int i = 0; i < 200; ++i) {
        const Pt p = q.at((static_cast<double>(40 + i) + 0.5) / 320);
        const double wu = coverUPlanned(p.x, c.aspect, *c.pic, c.stretch, true);
        const double wv = coverUPlanned(p.y, c.aspect, *c.pic, c.stretch, false);
        ASSERT_TRUE(sameDouble(u[i], wu)) << i << " " << u[i] << " " << wu;
        ASSERT_TRUE(sameDouble(v[i], wv)) << i << " " << v[i] << " " << wv;
      }
    }
  }
}

// The blend equals blend() per channel over a table of colours, old bytes, mask bytes and band factors
// (opacity above 1, negative brightness, relief, NaN colours), and keeps uncovered pixels as they were.
TEST(MediaRowKernel, BlendEqualsThePixelBlend) {
  const float colours[] = {0, 1, 0.5f, 0.0039f, 1.7f, -0.3f, std::nanf(""), 1e30f, 0.999f};
  const std::uint8_t olds[] = {0, 1, 128, 254, 255};
  const std::uint8_t masks[] = {0, 1, 77, 254, 255};
  struct Band {
    float op, fade, bright, audio;
    bool relief;
  };
  const Band bands[] = {{1, 1, 1, 1, false}, {0.8f, 0.6f, 0.7f, 1, true}, {1.5f, 1, 2.5f, 1.2f, false},
                        {1, 1, -1, 1, false}, {1, 0.3f, 1, 0, true}};
  for (const Band& b : bands) {
    const MediaBlend mb = mediaBlendOf(b.op, b.fade, b.bright, b.audio);
    std::vector<std::uint8_t> px, m;
    std::vector<float> bgr, rl;
    for (float c : colours)
      for (std::uint8_t o : olds)
        for (std::uint8_t mk : masks) {
          px.insert(px.end(), {o, static_cast<std::uint8_t>(255 - o), o, 9});
          m.push_back(mk);
          bgr.insert(bgr.end(), {c, 1 - c, c * 0.5f, 0});
          rl.push_back(0.25f + static_cast<float>(rl.size() % 7) * 0.2f);
        }
    for (std::size_t at = 0; at < m.size(); at += kMediaRun) {
      const int n = static_cast<int>(std::min<std::size_t>(kMediaRun, m.size() - at));
      std::vector<std::uint8_t> got(px.begin() + static_cast<std::ptrdiff_t>(4 * at),
                                    px.begin() + static_cast<std::ptrdiff_t>(4 * (at + static_cast<std::size_t>(n))));
      std::uint8_t drew = 0;
      blendRow(got.data(), &m[at], &bgr[4 * at], b.relief ? &rl[at] : nullptr, n, mb, drew);
      bool wantDrew = false;
      for (int i = 0; i < n; ++i) {
        const std::size_t j = at + static_cast<std::size_t>(i);
        const std::uint8_t* old = &px[4 * j];
        const std::uint8_t* g = &got[static_cast<std::size_t>(4 * i)];
        if (!m[j]) {
          EXPECT_TRUE(std::equal(old, old + 4, g)) << j;
          continue;
        }
        const float a0 = static_cast<float>(m[j]) / 255.0f * b.op * b.fade;
        float k = b.bright * a0 * b.audio;
        if (b.relief) k *= rl[j];
        const float* c = &bgr[4 * j];
        const std::uint8_t want[4] = {blend(old[0], c[0], k, a0), blend(old[1], c[1], k, a0),
                                      blend(old[2], c[2], k, a0), 255};
        ASSERT_TRUE(std::equal(want, want + 4, g)) << "pixel " << j << " colour " << c[0] << " old " << int(old[0])
                                                   << " mask " << int(m[j]);
        wantDrew = wantDrew || (a0 > 0 && k > 0 && (c[0] > 0 || c[1] > 0 || c[2] > 0) && (g[0] || g[1] || g[2]));
      }
      EXPECT_EQ(drew != 0, wantDrew);
    }
  }
}

}  // namespace
}  // namespace lw
