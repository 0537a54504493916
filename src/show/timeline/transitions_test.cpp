#include "show/timeline/transitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace lw {
namespace {

using Bytes = std::vector<std::uint8_t>;

// w x h pixels, every byte v except the fourth of each pixel, which is x.
Bytes flat(std::int64_t w, std::int64_t h, std::uint8_t v, std::uint8_t x = 7) {
  Bytes b(static_cast<std::size_t>(4 * w * h), v);
  for (std::size_t i = 3; i < b.size(); i += 4) b[i] = x;
  return b;
}

// Bytes that differ from pixel to pixel and channel to channel.
Bytes pattern(std::int64_t w, std::int64_t h, unsigned seed) {
  Bytes b(static_cast<std::size_t>(4 * w * h));
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>((i * 37 + seed * 101 + i / 7) & 0xff);
  return b;
}

std::uint8_t blueAt(const Bytes& b, std::int64_t w, std::int64_t x, std::int64_t y) {
  return b[static_cast<std::size_t>(4 * (y * w + x))];
}

TEST(Transitions, TheWorkedCasesOfEachKind) {
  struct Case {
    const char* what;
    const char* kind;
    std::int64_t w, h;
    double t;
    std::uint8_t dst, src;
    std::int64_t x, y;
    int want;
  } cases[] = {
      {"crossfade quarter", "xfade", 4, 1, 0.25, 200, 100, 0, 0, 175},
      {"crossfade half is the integer half", "", 4, 1, 0.5, 201, 100, 0, 0, 150},
      {"dip darkens first", "dip", 4, 1, 0.25, 200, 100, 0, 0, 100},
      {"dip black at the middle", "dip", 4, 1, 0.5, 200, 100, 0, 0, 0},
      {"dip rises from black", "dip", 4, 1, 0.75, 200, 100, 0, 0, 50},
      {"wipe: incoming left of the edge", "wipe", 1920, 1, 0.5, 200, 100, 920, 0, 100},
      {"wipe: edge middle at weight 128", "wipe", 1920, 1, 0.5, 200, 100, 960, 0, 150},
      {"wipe: untouched right of the edge", "wipe", 1920, 1, 0.5, 200, 100, 1000, 0, 200},
      {"wipe: a narrow frame has an 8-pixel edge", "wipe", 100, 1, 0.5, 200, 100, 51, 0, 162},
      {"push: right half of the outgoing on the left", "push", 1920, 1, 0.5, 200, 100, 0, 0, 200},
      {"push: left half of the incoming on the right", "push", 1920, 1, 0.5, 200, 100, 960, 0, 100},
      {"zoom at 0 keeps the destination", "zoom", 64, 36, 0, 200, 100, 0, 0, 200},
      {"an unknown name crossfades", "fade", 4, 1, 0.25, 200, 100, 0, 0, 175},
      {"letter case counts", "Wipe", 4, 1, 0.25, 200, 100, 3, 0, 175},
      {"progress above 1 acts as 1", "xfade", 4, 1, 7, 200, 100, 0, 0, 100},
      {"progress below 0 acts as 0", "dip", 4, 1, -3, 200, 100, 0, 0, 200},
  };
  for (const Case& c : cases) {
    Bytes d = flat(c.w, c.h, c.dst), s = flat(c.w, c.h, c.src);
    if (std::string_view(c.kind) == "push") {  // the outgoing picture's right half is 200, its left half 50
      for (std::int64_t x = 0; x < c.w / 2; ++x) d[static_cast<std::size_t>(4 * x)] = 50;
    }
    compositeTrans(d.data(), s.data(), c.w, c.h, c.t, c.kind);
    EXPECT_EQ(blueAt(d, c.w, c.x, c.y), c.want) << c.what;
  }
}

TEST(Transitions, WipeEdgeIs80PixelsOnAFullHdFrame) {
  Bytes d = flat(1920, 1, 200), s = flat(1920, 1, 100);
  transWipe(d.data(), s.data(), 1920, 1, 0.5);
  // b = (2000 * 0.5 - x) / 80: full at x <= 920, none at x >= 1000, weight int(256 b) between.
  for (std::int64_t x : {921, 940, 999}) {
    const auto a = static_cast<std::uint32_t>(256 * ((1000.0 - static_cast<double>(x)) / 80));
    EXPECT_EQ(blueAt(d, 1920, x, 0), (200 * (256 - a) + 100 * a) >> 8) << x;
  }
}

TEST(Transitions, IrisRimLiesBetweenQOf0455And0545) {
  const std::int64_t w = 192, h = 108;
  Bytes d = flat(w, h, 200), s = flat(w, h, 100);
  transIris(d.data(), s.data(), w, h, 0.5);
  const double cx = w / 2.0, cy = h / 2.0, r2 = cx * cx + cy * cy;
  int inner = 0, outer = 0, rim = 0;
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      const double q = ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy)) / r2;
      const int v = blueAt(d, w, x, y);
      if (q <= 0.455) {
        EXPECT_EQ(v, 100) << x << "," << y;
        ++inner;
      } else if (q >= 0.545) {
        EXPECT_EQ(v, 200) << x << "," << y;
        ++outer;
      } else if (std::abs(q - 0.5) < 0.002) {
        EXPECT_NEAR(v, 150, 3) << x << "," << y;  // weight about 128
        ++rim;
      }
    }
  }
  EXPECT_GT(inner, 0);
  EXPECT_GT(outer, 0);
  EXPECT_GT(rim, 0);
}

TEST(Transitions, EveryKindKeepsTheOutgoingAtZeroAndGivesTheIncomingAtOne) {
  const std::int64_t w = 96, h = 54;
  const Bytes out = pattern(w, h, 1), in = pattern(w, h, 2);
  for (const TimelineChoice& k : transChoices) {
    Bytes at0 = out;
    compositeTrans(at0.data(), in.data(), w, h, 0, k.value);
    EXPECT_EQ(at0, out) << k.value;
    Bytes at1 = out;
    compositeTrans(at1.data(), in.data(), w, h, 1, k.value);
    for (std::size_t i = 0; i < at1.size(); ++i) {
      const bool fourth = i % 4 == 3;
      const std::uint8_t want = fourth && k.value != "push" ? out[i] : in[i];
      ASSERT_EQ(at1[i], want) << k.value << " byte " << i;
    }
  }
}

TEST(Transitions, EmptyFramesAndNamesNormalise) {
  Bytes none;
  for (const TimelineChoice& k : transChoices) compositeTrans(none.data(), none.data(), 0, 0, 0.5, k.value);
  struct {
    std::string_view in, want;
  } names[] = {{"", "xfade"}, {"xfade", "xfade"}, {"Wipe", "xfade"}, {"fade", "xfade"},
               {"dip", "dip"}, {"iris", "iris"}, {"push", "push"}, {"wipe", "wipe"}, {"zoom", "zoom"}};
  for (const auto& n : names) EXPECT_EQ(transName(n.in), n.want) << n.in;
}

TEST(Transitions, EaseCurves) {
  struct {
    const char* name;
    double x, want;
  } cases[] = {
      {"", 0.25, 0.15625},         {"linear", 0.25, 0.25}, {"smoother", 0.25, 0.103515625},
      {"", 0.5, 0.5},              {"linear", 0.5, 0.5},   {"smoother", 0.5, 0.5},
      {"LINEAR", 0.25, 0.15625},   {"linear", -1, 0},      {"smoother", 2, 1},
      {"", std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(easeCurve(c.name, c.x), c.want) << c.name << " " << c.x;
}

}  // namespace
}  // namespace lw
