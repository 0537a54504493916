// The last link's effects: recognition, colour inputs, the prepared cells, hostile numbers, and a contact
// sheet of every effect kept as a golden picture.
#include "effects/builtin/modern_group8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "media/picture_codec.h"
#include "base/row_dispatch.h"
#include "effects/builtin/modern_cells.h"
#include "effects/builtin/modern_shade.h"
#include "effects/core/fx_resolve.h"
#include "effects/core/pixel_router.h"
#include "effects/families/room_engines/env_state.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

constexpr double kAspect = 16.0 / 9;

const char* const kIds[] = {"m2-aurora",     "m2-bioluminescence", "m2-biomechanic",  "m2-caustics",
                            "m2-crystalline", "m2-deepspace",       "m2-fluidmetal",   "m2-frostedglass",
                            "m2-godray",     "m2-holographic",     "m2-inkmarble",    "m2-lavafloor",
                            "m2-neonrain",   "m2-noctiluca",       "m2-phosphene",    "m2-quantumfield",
                            "m2-solarsurface", "m2-volumetricfog", "m2-vortex"};

bool same(rgb a, rgb b) { return std::memcmp(&a, &b, sizeof a) == 0; }

fxClaim link8(std::string_view id, double u, double v, double t, rgb c1, rgb c2, double inten = 1,
              const modernCellFrame* cells = nullptr, double scale = 1, double aspect = kAspect) {
  return fxModern8(id, u, v, t, c1, c2, scale, inten, aspect, {}, cells);
}

using Colours = std::set<std::tuple<float, float, float>>;
Colours colours(std::string_view id, double t, rgb c1, rgb c2, double scale = 1) {
  Colours out;
  for (int j = 0; j < 18; ++j) {
    for (int i = 0; i < 32; ++i) {
      fxClaim c = link8(id, (i + 0.5) / 32, (j + 0.5) / 18, t, c1, c2, 1, nullptr, scale);
      EXPECT_TRUE(c.ok) << id;
      out.insert({c.c.r, c.c.g, c.c.b});
    }
  }
  return out;
}

TEST(ModernGroup8, Optics) {
  EXPECT_EQ(beer(4, 4), std::exp(-16.0));
  EXPECT_EQ(beer(4, 4.5), 0);
  EXPECT_EQ(beer(0, 7), 1);
  EXPECT_EQ(schlickFresnel(1, 0.04), 0.04);
  EXPECT_EQ(schlickFresnel(0, 0.04), 1);
  // The fog's phase never reaches the guard; a degenerate forward peak does.
  constexpr double kPi = 3.141592653589793;
  EXPECT_NEAR(miePhase(1, 0.65), (1 - 0.65 * 0.65) / (4 * kPi * std::pow(0.35, 3)), 1e-12);
  EXPECT_EQ(miePhase(1, 1), 1);
  EXPECT_NEAR(miePhase(0.3, 0), 1 / (4 * kPi), 1e-15);
}

TEST(ModernGroup8, RecognisesItsOwnIdsOnly) {
  for (const char* id : kIds) {
    fxClaim lit = link8(id, 0.4, 0.6, 2.5, rgb{}, rgb{});
    EXPECT_TRUE(lit.ok) << id;
    fxClaim dark = link8(id, 0.4, 0.6, 2.5, rgb{}, rgb{}, 0);
    EXPECT_TRUE(dark.ok) << id;
    EXPECT_TRUE(same(dark.c, rgb{})) << id;
    // The plain chain hands the id down to this link unchanged.
    fxClaim chain = fxModern(id, 0.4, 0.6, 2.5, rgb{}, rgb{}, 1, 1, kAspect, {}, nullptr);
    EXPECT_TRUE(chain.ok) << id;
    EXPECT_TRUE(same(chain.c, lit.c)) << id;
  }
  for (const char* id : {"M2-aurora", "m2-Aurora", "m2-aurora ", " m2-aurora", "m-aurora", "m-godray", "m2-", "",
                         "m-fire", "m2-nothing"}) {
    fxClaim c = link8(id, 0.4, 0.6, 2.5, rgb{1, 1, 1}, rgb{1, 1, 1});
    EXPECT_FALSE(c.ok) << id;
    EXPECT_TRUE(same(c.c, rgb{})) << id;
  }
}

TEST(ModernGroup8, UnsetColoursSelectTheBuiltInOnes) {
  const rgb black{}, faint{0, 0, 0.001f}, negZero{-0.0f, 0, -0.0f}, warm{0.9f, 0.5f, 0.2f};
  struct Case {
    const char* id;
    bool c1, c2;  // whether a set first / second colour changes the picture
  };
  const Case cases[] = {
      {"m2-volumetricfog", true, true}, {"m2-bioluminescence", true, false}, {"m2-caustics", true, false},
      {"m2-fluidmetal", true, false},   {"m2-aurora", true, false},          {"m2-godray", true, false},
      {"m2-vortex", true, false},       {"m2-neonrain", false, true},        {"m2-deepspace", true, true},
      {"m2-inkmarble", false, false},   {"m2-lavafloor", false, false},      {"m2-noctiluca", false, false},
      {"m2-phosphene", true, false},    {"m2-biomechanic", true, false},     {"m2-crystalline", true, false},
      {"m2-holographic", true, false},  {"m2-frostedglass", false, true},    {"m2-quantumfield", true, false},
      {"m2-solarsurface", false, false},
  };
  for (const Case& c : cases) {
    Colours base = colours(c.id, 3.3, black, black);
    // -0 compares equal to 0: still unset.
    EXPECT_EQ(colours(c.id, 3.3, negZero, negZero), base) << c.id;
    EXPECT_EQ(colours(c.id, 3.3, faint, black) != base, c.c1) << c.id;
    EXPECT_EQ(colours(c.id, 3.3, black, faint) != base, c.c2) << c.id;
    EXPECT_EQ(colours(c.id, 3.3, warm, black) != base, c.c1) << c.id;
  }
  // The marble needs both colours to leave its own ramp.
  EXPECT_NE(colours("m2-inkmarble", 3.3, warm, faint), colours("m2-inkmarble", 3.3, black, black));
  // A barely set metal colour is nearly black: only the grey highlights remain.
  for (double u : {0.2, 0.5, 0.8}) {
    rgb m = link8("m2-fluidmetal", u, 0.4, 3.3, faint, black).c;
    EXPECT_EQ(m.r, m.g);
    EXPECT_GE(m.b, m.g);
    EXPECT_LT(m.g, link8("m2-fluidmetal", u, 0.4, 3.3, black, black).c.g);
  }
}

TEST(ModernGroup8, NeonRainScaleOnlyMovesTheReflection) {
  for (int j = 0; j < 40; ++j) {
    for (int i = 0; i < 40; ++i) {
      double u = (i + 0.5) / 40, v = (j + 0.5) / 40;
      rgb a = link8("m2-neonrain", u, v, 2, rgb{}, rgb{}, 1, nullptr, 1).c;
      rgb b = link8("m2-neonrain", u, v, 2, rgb{}, rgb{}, 1, nullptr, 2.5).c;
      if (v <= 0.72) {
        ASSERT_TRUE(same(a, b)) << u << "," << v;
      }
    }
  }
  EXPECT_NE(colours("m2-neonrain", 2, rgb{}, rgb{}, 1), colours("m2-neonrain", 2, rgb{}, rgb{}, 2.5));
}

TEST(ModernGroup8, BioluminescenceCellsPreparedEqualDirect) {
  for (double t : {0.0, 3.3, 200.0, -7.5}) {
    for (double scale : {1.0, 2.2}) {
      for (double aspect : {kAspect, 0.75}) {
        auto frame = prepareModernCells(t, scale, aspect);
        ASSERT_TRUE(frame);
        for (int j = 0; j <= 24; ++j) {
          for (int i = 0; i <= 24; ++i) {
            double u = i / 24.0, v = j / 24.0;
            rgb a = link8("m2-bioluminescence", u, v, t, rgb{}, rgb{}, 1, frame.get(), scale, aspect).c;
            rgb b = link8("m2-bioluminescence", u, v, t, rgb{}, rgb{}, 1, nullptr, scale, aspect).c;
            ASSERT_TRUE(same(a, b)) << t << " " << scale << " " << u << "," << v;
          }
        }
      }
    }
  }
  // Cells prepared for another scale leave the tiles, and the pixels fall back with the same answer.
  auto other = prepareModernCells(3.3, 1, kAspect);
  EXPECT_TRUE(same(link8("m2-bioluminescence", 0.9, 0.9, 3.3, rgb{}, rgb{}, 1, other.get(), 3).c,
                   link8("m2-bioluminescence", 0.9, 0.9, 3.3, rgb{}, rgb{}, 1, nullptr, 3).c));
}

TEST(ModernGroup8, BioluminescenceKeepsCyclingItsColours) {
  // Long after the hue passed a full turn, cells still glow in other colours than red; the hues of one
  // moment span 0.4 of the circle, so greens come round again too.
  for (double t : {300.0, 400.0, 1000.0, 100000.0, -500.0}) {
    bool green = false, notRed = false;
    for (int j = 0; j < 36; ++j) {
      for (int i = 0; i < 64; ++i) {
        rgb c = link8("m2-bioluminescence", (i + 0.5) / 64, (j + 0.5) / 36, t, rgb{}, rgb{}).c;
        green = green || (c.g > c.r + 0.05f && c.g > c.b + 0.05f);
        notRed = notRed || std::max(c.g, c.b) > c.r + 0.05f;
      }
    }
    EXPECT_TRUE(notRed) << t;
    if (t == 300) {
      EXPECT_TRUE(green);
    }
  }
}

// A context holding every input the front reads, for the hostile-number table.
struct RichCtx {
  std::vector<fxOutline> layout;
  fxTags tags;
  std::vector<playPoint> points{playPoint{0.5, 0.5, 1, "hand", true}};
  EnvSim sim;
  EnvState env;
  fxCtx ctx;
  RichCtx() {
    auto box = [](const char* kind, double x0, double v0, double x1, double v1) {
      fxOutline o;
      o.Kind = kind;
      o.X0 = x0, o.V0 = v0, o.X1 = x1, o.V1 = v1;
      return o;
    };
    layout = {box("window", 0.1, 0.1, 0.4, 0.5), box("door", 0.6, 0.2, 0.9, 0.95), box("sofa", 0.3, 0.6, 0.6, 0.8)};
    tags.Roles = {"photo"};
    tags.Themes = {"night", "water", "warm"};
    for (double& h : sim.cur) h = 0.5;
    env.Sim = &sim;
    ctx.Layout = layout;
    ctx.Tags = &tags;
    ctx.Live.Points = points;
    ctx.Env = &env;
    ctx.Audio.HasAudio = true;
    ctx.Audio.Bass = ctx.Audio.BeatPulse = 1;
    ctx.DepthAt.fn = [](const void*, double u, double, fxDepthSample& s) {
      s = fxDepthSample{0.6, 0.3, -0.2, 0.9327379053, true};
      return u < 0.7;
    };
  }
};

TEST(ModernGroup8, HostileNumbersGiveColoursInRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const double bad[] = {nan, 1e300, -1e300, inf, -inf};
  RichCtx rich;
  auto cells = prepareModernCells(3, 1, kAspect);
  rich.ctx.ModernCells = cells.get();
  const fxCtx empty;
  auto check = [](fxClaim c, const char* id, int arg, double x) {
    for (float ch : {c.c.r, c.c.g, c.c.b}) {
      ASSERT_TRUE(ch >= 0 && ch <= 1) << id << " argument " << arg << " = " << x;
    }
  };
  for (const char* id : kIds) {
    for (double x : bad) {
      for (int arg = 0; arg < 6; ++arg) {
        double in[6] = {0.37, 0.61, 3.3, 1, 1, kAspect};  // u, v, t, scale, inten, aspect
        in[arg] = x;
        check(fxModern8(id, in[0], in[1], in[2], rgb{}, rgb{}, in[3], in[4], in[5], {}, cells.get()), id, arg, x);
        check(fxModern8(id, in[0], in[1], in[2], rgb{0.3f, 0.6f, 0.9f}, rgb{0.9f, 0.2f, 0.1f}, in[3], in[4], in[5],
                        {}, nullptr),
              id, arg, x);
        for (const fxCtx* ctx : {static_cast<const fxCtx*>(&rich.ctx), &empty}) {
          check(fxModern8Live(id, {}, in[0], in[1], in[2], rgb{}, rgb{}, in[3], in[4], in[5], *ctx), id, arg, x);
        }
      }
      // Broken colours, and a simulation gone wild.
      // The same kinds of value as float channels (a double past the float range would not convert).
      float f = std::isfinite(x) ? static_cast<float>(std::clamp(x, -3.4e38, 3.4e38)) : static_cast<float>(x);
      check(fxModern8(id, 0.37, 0.61, 3.3, rgb{f, f, f}, rgb{f, 0, f}, 1, 1, kAspect, {}, nullptr), id, 6, x);
      RichCtx wild;
      for (double& h : wild.sim.cur) h = x;
      check(fxModern8Live(id, {}, 0.37, 0.61, 3.3, rgb{}, rgb{}, 1, 1, kAspect, wild.ctx), id, 7, x);
    }
  }
}

// Contact sheet: every effect on a small tile, in three sections of four rows: unset colours and set colours
// through the renderer's router on an empty room, then unset colours through the front on a fixture room
// (a window top left, a door on the right, a sofa below the middle, a night-sky and ocean photo, people,
// music, rings of ripples, and depth left of u = 0.7). The last tile of each section shows the cells long
// after the hue has turned once.
constexpr int kTileW = 64, kTileH = 36, kCols = 5, kRowsPerSection = 4, kSections = 3;
constexpr int kSheetW = kTileW * kCols, kSheetH = kTileH * kRowsPerSection * kSections;

std::vector<std::uint8_t> renderSheet(RowDispatcher& pool) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(kSheetW) * kSheetH * 4, 0);
  const fxFamilies& fam = fxFamilyRegistry();
  const double aspect = double(kTileW) / kTileH;
  RichCtx room;
  room.tags.Subjects = {"sky", "ocean"};
  room.ctx.Audio.Bass = 0.5, room.ctx.Audio.BeatPulse = 0;
  for (int r = 0; r < EnvSim::kH; ++r) {
    for (int c = 0; c < EnvSim::kW; ++c) {
      double d = std::hypot(c / 95.0 - 0.5, r / 53.0 - 0.5);
      room.sim.cur[static_cast<std::size_t>(r * EnvSim::kW + c)] = 2 * std::sin(40 * d) * std::exp(-4 * d);
    }
  }
  for (int section = 0; section < kSections; ++section) {
    rgb c1 = section == 1 ? rgb{0.95f, 0.55f, 0.2f} : rgb{}, c2 = section == 1 ? rgb{0.15f, 0.35f, 0.9f} : rgb{};
    for (int n = 0; n < 20; ++n) {
      std::string_view id = n < 19 ? kIds[n] : "m2-bioluminescence";
      double t = n < 19 ? 3.3 : 400;
      fxResolved r = fxResolve(id, true, fam);
      fxRoutedPlan plan = fxPlanRouted(r.id, r.route, fam, true);
      std::uint32_t code = modernRouteCode(id);
      auto cells = prepareModernCells(t, 1, aspect);
      fxCtx empty;
      empty.ModernCells = cells.get();
      room.ctx.ModernCells = cells.get();
      int x0 = (n % kCols) * kTileW, y0 = (section * kRowsPerSection + n / kCols) * kTileH;
      pool.computeRows(kTileH, std::int64_t(kTileW) * kTileH, [&](int y) {
        for (int x = 0; x < kTileW; ++x) {
          double u = (x + 0.5) / kTileW, v = (y + 0.5) / kTileH;
          rgb c = section < 2 ? fxPixelRoutedPlanned(plan, {}, u, v, t, c1, c2, 1, 1, 1, aspect, empty)
                              : fxModernLiveCoded(code, id, {}, u, v, t, c1, c2, 1, 1, aspect, room.ctx).c;
          std::size_t o = (static_cast<std::size_t>(y0 + y) * kSheetW + x0 + x) * 4;
          px[o] = static_cast<std::uint8_t>(std::lround(clamp01(c.r) * 255));
          px[o + 1] = static_cast<std::uint8_t>(std::lround(clamp01(c.g) * 255));
          px[o + 2] = static_cast<std::uint8_t>(std::lround(clamp01(c.b) * 255));
          px[o + 3] = 255;
        }
      });
    }
  }
  return px;
}

TEST(ModernGroup8Concurrency, ContactSheetMatchesTheGolden) {
  fxFamilies saved = fxFamilyRegistry();
  modernRegister();
  RowDispatcher one(1), eight(8);
  std::vector<std::uint8_t> a = renderSheet(one), b = renderSheet(eight);
  fxFamilyRegistry() = saved;
  ASSERT_EQ(a, b);
  const std::filesystem::path golden =
      std::filesystem::path(LW_SOURCE_DIR) / "src/effects/builtin/testdata/modern_group8_sheet.png";
  if (std::getenv("LW_UPDATE_GOLDEN")) {
    auto png = encodePNG(StraightPicture{kSheetW, kSheetH, a});
    ASSERT_TRUE(png);
    std::filesystem::create_directories(golden.parent_path());
    testing::writeFile(golden, *png);
    GTEST_SKIP() << "wrote " << golden;
  }
  auto pic = decodePicture(testing::readFile(golden));
  ASSERT_TRUE(pic) << golden << ": " << pic.error().message() << " (LW_UPDATE_GOLDEN=1 writes it)";
  ASSERT_EQ(pic->width, kSheetW);
  ASSERT_EQ(pic->height, kSheetH);
  int off = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::abs(int(a[i]) - int(pic->px[i])) > 1 && off++ < 5) {
      std::size_t p = i / 4;
      ADD_FAILURE() << "pixel " << p % kSheetW << "," << p / kSheetW << " channel " << i % 4 << ": "
                    << int(a[i]) << " against " << int(pic->px[i]);
    }
  }
  EXPECT_EQ(off, 0);
}

}  // namespace
}  // namespace lw
