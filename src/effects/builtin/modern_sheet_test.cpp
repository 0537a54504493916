// Contact sheets of the sixth and seventh groups: one small tile per look, compared with the pictures kept
// in testdata/ (each channel within 1 of the stored byte). After a deliberate change of a look, run the
// test with LW_UPDATE_SHEETS=1 to write the pictures again, and look at them before committing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "effects/core/audio_reactive.h"
#include "base/checked_cast.h"
#include "media/picture_codec.h"
#include "effects/builtin/modern_chain.h"
#include "testing/png_write.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

constexpr int kTileW = 128, kTileH = 72;

struct tile {
  const char* id;
  double t;
  int hour = 0;  // local wall-clock hour of the frame
};

struct sheet {
  const char* file;
  int cols;
  std::vector<tile> tiles;
};

std::uint8_t byteOf(float c) { return static_cast<std::uint8_t>(truncToI64(clamp01(c) * 255 + 0.5)); }

fxClock dayAt(int hour) { return fxClock(std::chrono::seconds(1'797'465'600 + hour * 3600)); }

StraightPicture paintSheet(const sheet& s) {
  const int rows = static_cast<int>((s.tiles.size() + s.cols - 1) / s.cols);
  StraightPicture pic{s.cols * kTileW, rows * kTileH, {}};
  pic.px.assign(static_cast<std::size_t>(pic.width) * pic.height * 4, 0);
  const fxCtx ctx;
  const rgb c1{0.9f, 0.6f, 0.3f}, c2{0.1f, 0.2f, 0.5f};
  const double aspect = double(kTileW) / kTileH;
  for (std::size_t k = 0; k < s.tiles.size(); ++k) {
    const tile& tl = s.tiles[k];
    const modernRoute route = modernRouteOf(tl.id);  // once per tile, as the painting pass plans it
    EXPECT_NE(route.fx, modernFx::None) << tl.id;
    const int ox = static_cast<int>(k % s.cols) * kTileW, oy = static_cast<int>(k / s.cols) * kTileH;
    for (int y = 0; y < kTileH; ++y) {
      for (int x = 0; x < kTileW; ++x) {
        modernCall a{tl.id, (x + 0.5) / kTileW, (y + 0.5) / kTileH, tl.t, c1, c2, 1, 1, aspect, dayAt(tl.hour)};
        fxClaim c = fxModernLivePlanned(route, a, ctx);
        EXPECT_TRUE(c.ok) << tl.id;
        std::uint8_t* p = &pic.px[(static_cast<std::size_t>(oy + y) * pic.width + ox + x) * 4];
        p[0] = byteOf(c.c.r), p[1] = byteOf(c.c.g), p[2] = byteOf(c.c.b), p[3] = 255;
      }
    }
  }
  return pic;
}

const sheet kSheets[] = {
    {"modern_group6_sheet.png", 5, {{"m-ink", 4}, {"m-ink", 10}, {"m-ink", 13}, {"m-depth", 3.3}, {"m-depth", 12}}},
    {"modern_group7_sheet.png",
     7,
     {{"m-vu", 3.3},         {"m-vhs", 3.3},        {"m-clock", 3.3, 0},   {"m-clock", 3.3, 3},  {"m-clock", 3.3, 12},
      {"m-frost", 3.3},      {"m-grain", 3.3},      {"m-radar", 3.3},      {"m-smoke", 3.3},     {"m-sonar", 3.3},
      {"m-glitch", 3.3},     {"m-meteor", 3.3},     {"m-tunnel", 3.3},     {"m-circuit", 3.3},   {"m-garland", 3.3},
      {"m-inkdrop", 3.3},    {"m-oldfilm", 3.3},    {"m-blizzard", 3.3},   {"m-confetti", 3.3},  {"m-droplets", 3.3},
      {"m-sparkler", 3.3},   {"m-wormhole", 3.3},   {"m-equalizer", 3.3},  {"m-fireplace", 3.3}, {"m-honeycomb", 3.3},
      {"m-lasergrid", 3.3},  {"m-ornaments", 3.3},  {"m-spotlight", 3.3}}},
};

class ModernSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock tiles show midnight, three and noon in UTC whatever the machine's zone.
    if (const char* old = std::getenv("TZ")) oldTZ_ = old;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    audioReactiveMul.store(1);
  }
  void TearDown() override {
    if (oldTZ_) {
      ::setenv("TZ", oldTZ_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  std::optional<std::string> oldTZ_;
};

TEST_F(ModernSheet, EveryLookMatchesItsStoredPicture) {
  const std::filesystem::path dir = std::filesystem::path(LW_SOURCE_DIR) / "src/effects/builtin/testdata";
  const bool update = std::getenv("LW_UPDATE_SHEETS") != nullptr;
  for (const sheet& s : kSheets) {
    StraightPicture got = paintSheet(s);
    const std::filesystem::path path = dir / s.file;
    if (update) {
      testing::writeRgba8Png(path, got.width, got.height, got.px);
      continue;
    }
    auto want = decodePicture(testing::readFile(path));
    ASSERT_TRUE(want.has_value()) << path << ": " << want.error().message();
    ASSERT_EQ(want->width, got.width) << s.file;
    ASSERT_EQ(want->height, got.height) << s.file;
    int bad = 0;
    std::string first;
    for (std::size_t i = 0; i < got.px.size(); ++i) {
      int d = int(got.px[i]) - int(want->px[i]);
      if (d > 1 || d < -1) {
        if (bad++ == 0) {
          std::size_t p = i / 4;
          const tile& tl = s.tiles[(p % got.width) / kTileW + (p / got.width) / kTileH * s.cols];
          first = std::string(tl.id) + " at " + std::to_string(p % got.width) + "," + std::to_string(p / got.width);
        }
      }
    }
    EXPECT_EQ(bad, 0) << s.file << ": first difference in " << first;
  }
}

}  // namespace
}  // namespace lw
