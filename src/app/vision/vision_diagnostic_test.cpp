#include "app/vision/vision_diagnostic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <random>
#include <sstream>

#include "media/picture_codec.h"
#include "media/picture_decode.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

using testing::TempDir;

// A grey test scene: random rectangles of random grey on mid-grey, with a smooth shading.
std::vector<std::uint8_t> scene(int w, int h) {
  std::vector<std::uint8_t> g(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) g[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(100 + (x + y) / 16);
  }
  std::mt19937 rng(11);
  for (int i = 0; i < 220; ++i) {
    const int x0 = static_cast<int>(rng() % static_cast<unsigned>(w)), y0 = static_cast<int>(rng() % static_cast<unsigned>(h));
    const int rw = 6 + static_cast<int>(rng() % 24), rh = 6 + static_cast<int>(rng() % 24);
    const auto v = static_cast<std::uint8_t>(rng() % 256);
    for (int y = y0; y < std::min(h, y0 + rh); ++y) {
      for (int x = x0; x < std::min(w, x0 + rw); ++x) g[static_cast<std::size_t>(y * w + x)] = v;
    }
  }
  return g;
}

StraightPicture toRGBA(const std::vector<std::uint8_t>& g, int w, int h) {
  StraightPicture p{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), 255)};
  for (std::size_t i = 0; i < g.size(); ++i) p.px[i * 4] = p.px[i * 4 + 1] = p.px[i * 4 + 2] = g[i];
  return p;
}

// The picture seen through H (reference -> picture): each picture pixel samples the reference at
// H^-1 of its position, bilinearly.
std::vector<std::uint8_t> warp(const std::vector<std::uint8_t>& ref, int w, int h, const PlainHomography& Hinv) {
  std::vector<std::uint8_t> out(ref.size(), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Projected s = ProjectPoint(x, y, Hinv);
      if (!s.ok || s.u < 0 || s.v < 0 || s.u >= w - 1 || s.v >= h - 1) continue;
      const int x0 = static_cast<int>(s.u), y0 = static_cast<int>(s.v);
      const double fx = s.u - x0, fy = s.v - y0;
      auto at = [&](int xx, int yy) { return static_cast<double>(ref[static_cast<std::size_t>(yy * w + xx)]); };
      const double v = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                       fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
      out[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(std::lround(v));
    }
  }
  return out;
}

void writePNG(const std::filesystem::path& p, const std::vector<std::uint8_t>& g, int w, int h) {
  auto png = encodePNG(toRGBA(g, w, h));
  ASSERT_TRUE(png.has_value());
  testing::writeFile(p, *png);
}

TEST(VisionDiagnostic, RecoversAKnownWarp) {
  TempDir dir;
  const int w = 360, h = 270;
  // Reference -> picture: a small turn, scale, shift and a touch of perspective.
  const PlainHomography H = {0.97, -0.08, 14, 0.07, 0.96, 9, 4e-5, -3e-5, 1};
  // Its inverse, from the adjugate.
  const auto& a = H;
  PlainHomography inv = {a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
                         a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
                         a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3]};
  const auto ref = scene(w, h);
  writePNG(dir / "ref.png", ref, w, h);
  writePNG(dir / "pic.png", warp(ref, w, h, inv), w, h);

  std::ostringstream out, err;
  ASSERT_EQ(runVisionAnalyze({"--vision-analyze", (dir / "pic.png").string(), (dir / "ref.png").string()}, out, err),
            0)
      << err.str();
  auto rep = decodeVisionDiagnostic(out.str());
  ASSERT_TRUE(rep.has_value()) << out.str();
  ASSERT_TRUE(rep->ProposedHomography.has_value()) << out.str();
  EXPECT_GT(rep->MatchInliers, 20);
  EXPECT_GT(rep->ReferenceKeypoints, 0);
  for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {w - 1.0, 0}, {w - 1.0, h - 1.0}, {0, h - 1.0}}) {
    const Projected want = ProjectPoint(x, y, H);
    const Projected got = ProjectPoint(x, y, *rep->ProposedHomography);
    ASSERT_TRUE(got.ok);
    EXPECT_LT(std::hypot(got.u - want.u, got.v - want.v), 1.0) << x << "," << y;
  }
  EXPECT_EQ(out.str().back(), '\n');
  EXPECT_EQ(out.str().find('\n'), out.str().size() - 1) << "one line";
}

TEST(VisionDiagnostic, FlatPictureReportLine) {
  TempDir dir;
  writePNG(dir / "flat.png", std::vector<std::uint8_t>(64 * 48, 90), 64, 48);
  std::ostringstream out, err;
  const std::string p = (dir / "flat.png").string();
  ASSERT_EQ(runVisionAnalyze({"--vision-analyze", p, p}, out, err), 0);
  EXPECT_EQ(out.str(),
            "{\"kind\":\"offline-feature-diagnostic\",\"width\":64,\"height\":48,\"keypoints\":0,\"descriptors\":0,"
            "\"match_error\":\"insufficient feature matches (\\u003c4)\",\"limits\":[\"Feature matching is a software "
            "diagnostic, not measured calibration or room understanding.\",\"At most 2048 strongest features per image "
            "are analyzed; matching is bounded to two passes of 2048 x 2048 comparisons.\",\"Proposed homography maps "
            "reference-image pixels to input-image pixels. It is not applied to any project or projector.\",\"No "
            "material, real depth, sidecar AI, hardware health or frame-rate conclusion is produced.\"]}\n");
  EXPECT_EQ(err.str(), "");
}

TEST(VisionDiagnostic, CommandLineFailures) {
  TempDir dir;
  writePNG(dir / "big.png", std::vector<std::uint8_t>(3000 * 1500, 1), 3000, 1500);
  testing::writeFile(dir / "text.png", "not a picture");
  const std::string usage = "Offline vision diagnostic failed: usage: --vision-analyze image.png [reference.png]\n";
  struct Case {
    std::vector<std::string> args;
    std::optional<int> code;
    std::string err;  // empty: only that some message is written
  };
  const std::string big = (dir / "big.png").string();
  for (const Case& c : std::vector<Case>{
           {{}, std::nullopt, ""},
           {{"--vision-analyze=" + big}, std::nullopt, ""},
           {{"--other", big}, std::nullopt, ""},
           {{"--vision-analyze"}, 1, usage},
           {{"--vision-analyze", big, big, big}, 1, usage},
           {{"--vision-analyze", big},
            1,
            "Offline vision diagnostic failed: diagnostic image exceeds four million pixels\n"},
           {{"--vision-analyze", dir.path().string()},
            1,
            "Offline vision diagnostic failed: image must be a local regular file at most 32 MiB\n"},
           {{"--vision-analyze", (dir / "missing.png").string()}, 1, ""},
           {{"--vision-analyze", (dir / "text.png").string()}, 1, ""},
       }) {
    std::ostringstream out, err;
    EXPECT_EQ(runVisionAnalyze(c.args, out, err), c.code) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(out.str(), "");
    if (!c.err.empty()) EXPECT_EQ(err.str(), c.err);
    if (c.code) EXPECT_NE(err.str(), "");
    EXPECT_EQ(handleVisionDiagnostic(c.args, out, err), c.code.has_value());
  }
}

TEST(VisionDiagnostic, FileSizeLimit) {
  TempDir dir;
  auto png = encodePNG(toRGBA(scene(40, 30), 40, 30));
  ASSERT_TRUE(png.has_value());
  std::string bytes = *png;
  bytes.resize(static_cast<std::size_t>(kVisionMaxFileBytes), '\0');  // trailing bytes after the PNG's end
  testing::writeFile(dir / "exact.png", bytes);
  bytes.push_back('\0');
  testing::writeFile(dir / "over.png", bytes);
  EXPECT_TRUE(visionReadLocal((dir / "exact.png").string()).has_value());
  auto over = visionReadLocal((dir / "over.png").string());
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message(), "image must be a local regular file at most 32 MiB");
}

TEST(VisionDiagnostic, TransparentPixelsReadAsBlack) {
  TempDir dir;
  StraightPicture p{2, 1, {200, 100, 50, 255, 200, 100, 50, 0}};
  testing::writeFile(dir / "a.png", *encodePNG(p));
  auto g = visionReadLocal((dir / "a.png").string());
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->pix, (std::vector<std::uint8_t>{124, 0}));  // 0.299*200 + 0.587*100 + 0.114*50
}

class VisionCard : public ::testing::Test {
 protected:
  void SetUp() override { visionDiagnosticResetForTesting(); }
  void TearDown() override { visionDiagnosticResetForTesting(); }
};

TEST_F(VisionCard, CancelledRunMustFinishBeforeTheNextStarts) {
  EXPECT_EQ(visionDiagnosticUIStatus(),
            std::pair(std::string("No image analyzed. Feature counts do not identify objects or prove room geometry."),
                      false));
  auto [run, ctx] = visionDiagnosticBegin();
  ASSERT_NE(run, 0u);
  EXPECT_TRUE(visionDiagnosticUIStatus().second);
  visionDiagnosticCancel();
  EXPECT_TRUE(ctx.canceled());
  const std::string canceled = "Analysis canceled. No project or calibration was changed.";
  EXPECT_EQ(visionDiagnosticUIStatus(), std::pair(canceled, false));
  EXPECT_EQ(visionDiagnosticBegin().first, 0u) << "the cancelled run has not returned yet";
  EXPECT_FALSE(visionDiagnosticPublish(run, "late result"));
  EXPECT_EQ(visionDiagnosticUIStatus().first, canceled);

  auto [run2, ctx2] = visionDiagnosticBegin();
  ASSERT_NE(run2, 0u);
  EXPECT_FALSE(visionDiagnosticPublish(run, "stale"));
  EXPECT_TRUE(visionDiagnosticPublish(run2, "done"));
  EXPECT_TRUE(ctx2.canceled()) << "publishing releases the run's context";
  EXPECT_EQ(visionDiagnosticUIStatus(), std::pair(std::string("done"), false));
  visionDiagnosticCancel();  // nothing running: only the text changes
  EXPECT_EQ(visionDiagnosticUIStatus(), std::pair(canceled, false));
}

TEST_F(VisionCard, StartRunsInTheBackgroundAndWakes) {
  TempDir dir;
  writePNG(dir / "s.png", scene(120, 80), 120, 80);
  std::atomic<int> wakes{0};
  Task t = visionDiagnosticStart((dir / "s.png").string(), [&] { ++wakes; });
  ASSERT_TRUE(t.valid());
  t.wait();
  EXPECT_EQ(wakes.load(), 1);
  const std::string status = visionDiagnosticUIStatus().first;
  EXPECT_EQ(status.rfind("120 x 80 image. ", 0), 0u) << status;
  EXPECT_NE(status.find("\nNot object recognition, measured depth or calibration."), std::string::npos);

  Task bad = visionDiagnosticStart((dir / "none.png").string(), [&] { ++wakes; });
  bad.wait();
  EXPECT_EQ(visionDiagnosticUIStatus().first.rfind("Image analysis failed: ", 0), 0u);
}

TEST_F(VisionCard, StatusLinesAndLayout) {
  const std::string word80(80, 'x');
  EXPECT_EQ(visionDiagnosticStatusLines(word80), (std::vector<std::string>{std::string(76, 'x'), "xxxx"}));
  const std::string spaced = std::string(70, 'a') + " " + std::string(20, 'b');
  EXPECT_EQ(visionDiagnosticStatusLines("one\n" + spaced),
            (std::vector<std::string>{"one", std::string(70, 'a'), std::string(20, 'b')}));

  std::vector<VisionCardWidget> ws;
  auto sc = [](int v) { return v * 2; };
  EXPECT_EQ(visionDiagnosticLayout(10, 100, 500, sc, [&](const VisionCardWidget& w) { ws.push_back(w); }), 100 + 504);
  ASSERT_EQ(ws.size(), 6u);  // panel, button, two notes, the default status in two lines
  EXPECT_EQ(ws[1].id, kVisionPickButton);
  EXPECT_EQ(ws[1].t, 180);
  EXPECT_EQ(ws[4].text + " " + ws[5].text,
            "No image analyzed. Feature counts do not identify objects or prove room geometry.");
  EXPECT_EQ(ws[5].t, ws[4].t + 36);
  visionDiagnosticBegin();
  ws.clear();
  visionDiagnosticLayout(10, 100, 500, sc, [&](const VisionCardWidget& w) { ws.push_back(w); });
  EXPECT_EQ(ws.back().id, kVisionCancelButton);
  EXPECT_EQ(ws.size(), 7u);
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

TEST(VisionDiagnostic, ReadsGifAndWebPLikeTheRenderer) {
  for (const char* name : {"first.gif", "lossless.webp", "lossy.webp"}) {
    const std::string path = std::string(LW_SOURCE_DIR) + "/src/media/testdata/pictures/" + name;
    auto g = visionReadLocal(path);
    ASSERT_TRUE(g.has_value()) << name << ": " << g.error().message();
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto pic = decodePicture(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                           bytes.size()));
    ASSERT_TRUE(pic.has_value()) << name;
    EXPECT_EQ(g->width, pic->w) << name;
    EXPECT_EQ(g->height, pic->h) << name;
    ASSERT_EQ(g->pix.size(), static_cast<std::size_t>(pic->w * pic->h)) << name;
  }
}

}  // namespace
}  // namespace lw
