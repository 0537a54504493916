#include "render/picture_cache.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cmath>

#include "base/format.h"

#include "project/copy_pictures.h"
#include "render/content_names.h"
#include "render/renderer.h"
#include "testing/log_lines.h"
#include "testing/png_write.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

std::string fixtureBytes(const std::string& name) {
  return testing::readFile(fs::path(LW_SOURCE_DIR) / "src/media/testdata/pictures" / name);
}

std::string sha256Hex(const std::string& b) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(b.data(), b.size(), md, &len, EVP_sha256(), nullptr);
  std::string out;
  char buf[3];
  for (unsigned int i = 0; i < len; ++i) std::snprintf(buf, sizeof buf, "%02x", md[i]), out += buf;
  return out;
}

RGBAPicture pic2x2() {
  // (0,0) red, (1,0) green, (0,1) blue, (1,1) transparent.
  RGBAPicture p;
  p.w = 2, p.h = 2, p.stride = 8;
  p.pix = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0};
  return p;
}

TEST(PictureSampling, CornersClampsAndWeights) {
  const RGBAPicture p = pic2x2();
  struct Case {
    double u, v;
    float r, g, b;
  } cases[] = {
      {0, 0, 1, 0, 0},     {1, 0, 0, 1, 0},       {0, 1, 0, 0, 1},     {1, 1, 0, 0, 0},
      {-3, -1, 1, 0, 0},   {7, 0.0, 0, 1, 0},     {NAN, 0, 1, 0, 0},   {0.5, 0, 0.5f, 0.5f, 0},
      {0.5, 0.5, 0.25f, 0.25f, 0.25f}, {0.25, 1, 0, 0, 0.75f},
  };
  for (const auto& c : cases) {
    const RGB3 s = sampleImg(p, c.u, c.v);
    EXPECT_NEAR(s.r, c.r, 1e-6) << c.u << "," << c.v;
    EXPECT_NEAR(s.g, c.g, 1e-6) << c.u << "," << c.v;
    EXPECT_NEAR(s.b, c.b, 1e-6) << c.u << "," << c.v;
  }
  RGBAPicture one;
  one.w = one.h = 1, one.stride = 4, one.pix = {10, 20, 30, 255};
  for (double u : {0.0, 0.3, 1.0, 5.0}) EXPECT_FLOAT_EQ(sampleImg(one, u, 1 - u).g, 20 * 0.003921569f);

  const std::uint8_t alpha[4] = {255, 0, 0, 51};
  EXPECT_FLOAT_EQ(samplePremultA(p, alpha, 1, 1).a, 51 * 0.003921569f);
  EXPECT_NEAR(samplePremultA(p, alpha, 0, 0.5).a, 0.5f, 1e-6);
  EXPECT_FLOAT_EQ(samplePremultA(p, nullptr, 0.3, 0.3).a, 1.0f);
}

TEST(PictureSampling, FitsWithAPerPlanCache) {
  for (const char* f : {"", "cover", "photo", "stretch", "beatloop"}) EXPECT_TRUE(mediaFitCached(f)) << f;
  for (const char* f : {"drift", "contain", "Cover", "tile"}) EXPECT_FALSE(mediaFitCached(f)) << f;
}

TEST(ContentNames, DecodeThenBaseNameAndRefusals) {
  EXPECT_EQ(unescape("a%20b%2fc"), "a b/c");
  EXPECT_EQ(unescape("50%"), "50%");
  EXPECT_EQ(unescape("a%zz%20"), "a%zz%20");  // a bad escape leaves the text as it was
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"pics/My%20Photo.png", "My Photo.png"},
      {"My Photo.png", "My Photo.png"},
      {"..%2Fsecret.png", "secret.png"},
      {"..%2F", std::nullopt},
      {"%2E%2E", std::nullopt},
      {"x/..", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {"a%00b.png", std::nullopt},
      {"..%5Cwin.png", "win.png"},  // a backslash separates too
  };
  for (const auto& c : cases) EXPECT_EQ(contentBaseName(c.in), c.out) << c.in;
}

class PictureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setSharedContentDir({});
    setPictureHooks({});
    testing::takeLogLines();
  }
  void TearDown() override {
    setPictureHooks({});
    setSharedContentDir({});
  }
  testing::TempDir tmp;
};

TEST_F(PictureCacheTest, LoadsOncePerDecodedNameAndRemembersFailures) {
  const fs::path content = tmp / "content";
  testing::writeFile(content / "a b.png", fixtureBytes("grey.png"));
  PictureCache cache(content);
  const auto a = cache.image("folder/a%20b.png");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->w, 2);
  EXPECT_EQ(cache.image("a b.png"), a);
  const auto r = newRenderer(nullptr, content);
  EXPECT_EQ(r->image("a%20b.png")->w, 2);
  EXPECT_EQ(r->seq("none.frames", 0), nullptr);
  fs::remove(content / "a b.png");
  EXPECT_EQ(cache.image("a b.png"), a);  // kept for the cache's life

  EXPECT_EQ(cache.image("late.jpg"), nullptr);
  testing::writeFile(content / "late.jpg", fixtureBytes("yuv420.jpg"));
  EXPECT_EQ(cache.image("late.jpg"), nullptr);  // the failure is remembered

  // The shared content folder is the fall-back.
  setSharedContentDir(tmp / "shared");
  testing::writeFile(tmp / "shared" / "s.gif", fixtureBytes("first.gif"));
  EXPECT_NE(cache.image("s.gif"), nullptr);
  EXPECT_EQ(PictureCache(content).image(""), nullptr);
}

TEST_F(PictureCacheTest, NamesNeverLeaveTheContentFolder) {
  const fs::path content = tmp / "content";
  testing::writeFile(tmp / "secret.png", fixtureBytes("grey.png"));
  testing::writeFile(content / "keep.txt", "x");
  fs::create_directories(content / "dir.png");
  fs::create_symlink(tmp / "secret.png", content / "link.png");
  PictureCache cache(content);
  for (const char* name : {"..%2F", "..%2Fsecret.png", "%2E%2E%2Fsecret.png", "link.png", "dir.png", "..%5Csecret.png"})
    EXPECT_EQ(cache.image(name), nullptr) << name;
  EXPECT_TRUE(resolveContent(content, "..%2Fsecret.png", ContentKind::File).empty());
}

TEST_F(PictureCacheTest, PinnedPicturesNeedTheirDigest) {
  const fs::path content = tmp / "content";
  const std::string good = fixtureBytes("alpha.png");
  std::string digest = sha256Hex(good);
  PictureHooks h;
  h.pinnedDigest = [&](const std::string& n) -> std::optional<std::string> {
    if (n == "pin.png") return digest;
    return std::nullopt;
  };
  h.plates.push_back([](const std::string& n) -> std::shared_ptr<const RGBAPicture> {
    if (n != "plate.png") return nullptr;
    return std::make_shared<const RGBAPicture>(pic2x2());
  });
  setPictureHooks(h);
  testing::writeFile(content / "pin.png", fixtureBytes("grey.png"));  // wrong content
  PictureCache cache(content);
  EXPECT_EQ(cache.image("pin.png"), nullptr);
  EXPECT_TRUE(testing::logged(testing::takeLogLines(), "Zovo content pin.png: hash mismatch; ignoring"));
  // A pinned miss is not remembered: the pack installed later is found, here under its prefixed name.
  fs::remove(content / "pin.png");
  testing::writeFile(content / "zovo-312-elements-pin.png", good);
  const auto p = cache.image("pin.png");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->w, 3);
  EXPECT_EQ(cache.image("plate.png")->w, 2);
}

// ---- frame sequences ----

void writeFrame(const fs::path& p, int w, int h, std::uint8_t value, std::uint8_t alpha = 255) {
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {value, value, value, alpha});
  testing::writeRgba8Png(p, w, h, rgba);
}

fs::path makeSeq(const fs::path& dir, int n, const std::string& loopJson = "") {
  fs::create_directories(dir);
  for (int i = 0; i < n; ++i) writeFrame(dir / format("f%03d.png", i), 1, 1, static_cast<std::uint8_t>(i));
  if (!loopJson.empty()) testing::writeFile(dir / "loop.json", loopJson);
  return dir;
}

int frameValue(const std::shared_ptr<const seqFrame>& f) { return f ? f->Img->pix[0] : -1; }

TEST_F(PictureCacheTest, SequenceOpeningAndTiming) {
  EXPECT_TRUE(isFramesName("pack/Candle.FRAMES"));
  EXPECT_FALSE(isFramesName("frames"));

  const fs::path mixed = tmp / "mixed.frames";
  writeFrame(mixed / "b.PNG", 1, 1, 2);
  writeFrame(mixed / "a.png", 1, 1, 1);
  testing::writeFile(mixed / "notes.txt", "x");
  fs::create_directories(mixed / "sub.png");
  auto s = openSeq(mixed);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ((*s)->names, (std::vector<std::string>{"a.png", "b.PNG"}));

  fs::create_directories(tmp / "empty.frames");
  EXPECT_EQ(openSeq(tmp / "empty.frames").error().message(), "no PNG frames in empty.frames");

  struct Case {
    std::string json;
    int frames;
    double t;
    std::size_t want;
  } cases[] = {
      {R"({"FPS": 12, "Loop": false})", 10, 0.75, 9}, {R"({"fps": 12, "loop": false})", 10, 0.70, 8},
      {R"({"fps": 12, "loop": false})", 10, 1e9, 9},  {R"({"fps": 0.5})", 48, 2.5, 12},
      {R"({"fps": 120})", 48, 2.5, 12},               {"", 48, 2.5, 12},
      {"", 48, -3, 0},                                {"{broken", 48, 2.5, 12},
      {R"({"loop": true})", 10, 1.0, 4},              {R"({"fps": 12, "loop": "no"})", 10, 1.0, 4},
      {R"({"fps": 12, "other": [1]})", 10, 1.0, 2},
  };
  int k = 0;
  for (const auto& c : cases) {
    auto q = openSeq(makeSeq(tmp / format("s%d.frames", k++), c.frames, c.json));
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ((*q)->index(c.t), c.want) << c.json << " t=" << c.t;
  }
  // Held last frame: decoded and shown.
  auto held = openSeq(tmp / "s0.frames");
  EXPECT_EQ(frameValue((*held)->frame(0.75)), 9);
  EXPECT_EQ(frameValue((*held)->frame(30)), 9);
}

TEST_F(PictureCacheTest, SequenceFrameLimitScaleAndCache) {
  const fs::path many = tmp / "many.frames";
  fs::create_directories(many);
  for (int i = 0; i < 601; ++i) testing::writeFile(many / format("f%04d.png", i), "");
  auto m = openSeq(many);
  ASSERT_TRUE(m.has_value());
  ASSERT_EQ((*m)->names.size(), 600u);
  EXPECT_EQ((*m)->names.back(), "f0599.png");

  const fs::path big = tmp / "big.frames";
  writeFrame(big / "0.png", 2560, 1440, 200, 128);
  writeFrame(big / "1.png", 1280, 1280, 10);
  auto b = openSeq(big);
  ASSERT_TRUE(b.has_value());
  (*b)->fps = 1;
  const auto f0 = (*b)->frame(0);
  ASSERT_NE(f0, nullptr);
  EXPECT_EQ(f0->AW, 1280);
  EXPECT_EQ(f0->AH, 720);
  ASSERT_TRUE(f0->Alpha.has_value());
  EXPECT_EQ(f0->Alpha->size(), 1280u * 720u);
  EXPECT_NEAR((*f0->Alpha)[1000], 128, 1);
  EXPECT_NEAR(f0->Img->pix[0], 100, 1);  // premultiplied
  const auto f1 = (*b)->frame(1);
  EXPECT_EQ(f1->AW, 1280);
  EXPECT_EQ(f1->AH, 1280);
  EXPECT_FALSE(f1->Alpha.has_value());

  auto c = openSeq(makeSeq(tmp / "cache.frames", 30));
  ASSERT_TRUE(c.has_value());
  seqSrc& s = **c;
  const auto first = s.frame(0);
  for (int i = 1; i < 24; ++i) s.frame(i / 24.0 + 0.001);
  EXPECT_EQ(s.frame(0), first);  // 24 cached
  EXPECT_EQ(s.decodesForTesting(), 24u);
  s.frame(24 / 24.0 + 0.001);  // the 25th decode drops the first
  EXPECT_EQ(s.frame(1 / 24.0 + 0.001)->Img->pix[0], 1);
  EXPECT_EQ(s.decodesForTesting(), 25u);
  const auto again = s.frame(0);
  EXPECT_EQ(s.decodesForTesting(), 26u);
  EXPECT_NE(again, first);
  EXPECT_EQ(frameValue(first), 0);  // a holder keeps its frame

  // An undecodable frame gives none for its time only.
  testing::writeFile(tmp / "cache.frames" / "f005.png", "broken");
  auto d = openSeq(tmp / "cache.frames");
  EXPECT_EQ((*d)->frame(5 / 24.0 + 0.001), nullptr);
  EXPECT_EQ(frameValue((*d)->frame(6 / 24.0 + 0.001)), 6);
}

TEST_F(PictureCacheTest, NamedSequencesResolveOnceAndWarnOncePerRun) {
  const fs::path content = tmp / "content";
  makeSeq(content / "Candle.frames", 3);
  fs::create_directories(content / "Empty.frames");
  PictureCache cache(content);
  EXPECT_EQ(frameValue(cache.seq("pack/Candle.frames", 1 / 24.0 + 0.001)), 1);
  EXPECT_EQ(cache.seq("Ghost-unique-1.frames", 0), nullptr);
  EXPECT_EQ(cache.seq("Empty.frames", 0), nullptr);
  EXPECT_EQ(cache.seq("..%2F.frames", 0), nullptr);
  PictureCache other(content);
  EXPECT_EQ(other.seq("Ghost-unique-1.frames", 0), nullptr);
  makeSeq(content / "Ghost-unique-1.frames", 2);
  EXPECT_EQ(cache.seq("Ghost-unique-1.frames", 0), nullptr);  // remembered for the cache's life
  const auto lines = testing::takeLogLines();
  const std::string missing =
      "Frame loop Ghost-unique-1.frames is used by a scene but the folder is not in your content folders. Import the "
      "pack again (Living objects page).";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), missing), 1);
  EXPECT_TRUE(testing::logged(lines, "Frame loop Empty.frames: cannot play (no PNG frames in Empty.frames)"));
  EXPECT_EQ(frameValue(PictureCache(content).seq("Ghost-unique-1.frames", 1 / 24.0 + 0.001)), 1);
}

}  // namespace
}  // namespace lw
