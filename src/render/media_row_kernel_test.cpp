#include "render/media_row_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "render/frame.h"
#include "render/picture_cache.h"
#include "render/picture_decode.h"
#include "render/renderer.h"
#include "show/video/video_source.h"
#include "testing/png_write.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

std::uint64_t hashOf(const std::vector<std::uint8_t>& b) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t c : b) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::vector<std::uint8_t> rgbaPattern(int w, int h, int seed) {
  std::vector<std::uint8_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      px.insert(px.end(), {std::uint8_t(i * 37 + seed), std::uint8_t(x * 29 + y * 7 + seed), std::uint8_t(y * 53 + 3 * seed),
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
    auto proj = std::make_shared<Project>();
    proj->map.mode = "identity";
    proj->map.projRes = {320, 180};
    proj->output.brightness = proj->output.gamma = 1;
    Surface s;
    s.id = s.name = "screen";
    s.cls = "picture";
    s.poly = c.poly;
    s.feather = c.feather;
    s.brightness = c.brightness;
    s.opacity = c.opacity;
    proj->surfaces = std::vector<Surface>{s};
    Assign a;
    a.type = "media";
    a.src = MediaSrc{std::string_view(c.url) == "clip.mp4" ? "video" : "image", c.url, ""};
    a.fit = c.fit;
    Scene sc;
    sc.id = "s";
    sc.duration = 60;
    sc.assign = std::map<std::string, Assign>{{"screen", a}};
    auto r = newRenderer(proj, tmp / "content");
    r->exportVirtual = true;
    auto vid = std::make_shared<PairedVideo>();
    r->openVideoFn = [vid](const std::string&) -> Result<VidSrcPtr> { return VidSrcPtr(vid); };
    std::uint64_t h = 1469598103934665603ull;
    std::int64_t lit = 0;
    for (int i = 0; i < 4; ++i) {
      Frame f = newFrame(320, 180);
      r->RenderScene(sc, f, {}, 1 + i / 30.0, c.fade);
      h = (h ^ hashOf(f.Pix)) * 1099511628211ull;
      for (std::size_t p = 0; p < f.Pix.size(); p += 4) lit += f.Pix[p] | f.Pix[p + 1] | f.Pix[p + 2] ? 1 : 0;
    }
    EXPECT_GT(lit, 400);
    r->closeVideoResources();
    EXPECT_EQ(h, c.golden);
  }
}

}  // namespace
}  // namespace lw
