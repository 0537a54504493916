// The room rules of the last link's context-aware front on fake contexts: excluded boxes, the window
// glass, tags, people, music, ripples and room light.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "effects/builtin/modern_cells.h"
#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_group8.h"
#include "effects/core/fx_room.h"
#include "effects/families/room_engines/env_state.h"

namespace lw {
namespace {

constexpr double kAspect = 16.0 / 9;
const rgb kC1{0.8f, 0.5f, 0.3f}, kC2{0.2f, 0.4f, 0.9f};

const char* const kIds[] = {"m2-aurora",     "m2-bioluminescence", "m2-biomechanic",  "m2-caustics",
                            "m2-crystalline", "m2-deepspace",       "m2-fluidmetal",   "m2-frostedglass",
                            "m2-godray",     "m2-holographic",     "m2-inkmarble",    "m2-lavafloor",
                            "m2-neonrain",   "m2-noctiluca",       "m2-phosphene",    "m2-quantumfield",
                            "m2-solarsurface", "m2-volumetricfog", "m2-vortex"};

bool same(rgb a, rgb b) { return std::memcmp(&a, &b, sizeof a) == 0; }

fxOutline box(const char* kind, double x0, double v0, double x1, double v1) {
  fxOutline o;
  o.Kind = kind;
  o.X0 = x0, o.V0 = v0, o.X1 = x1, o.V1 = v1;
  return o;
}

fxClaim live(std::string_view id, double u, double v, const fxCtx& ctx, double t = 3.3, rgb c1 = kC1,
             double inten = 1) {
  return fxModern8Live(id, {}, u, v, t, c1, kC2, 1, inten, kAspect, ctx);
}
// The last link itself with the inputs the front should have made.
rgb plain(std::string_view id, double u, double v, double inten, double t = 3.3, rgb c1 = kC1) {
  fxClaim c = fxModern8(id, u, v, t, c1, kC2, 1, inten, kAspect, {}, nullptr);
  EXPECT_TRUE(c.ok) << id;
  return c.c;
}

struct Ctx {
  std::vector<fxOutline> layout;
  fxCtx c;
  explicit Ctx(std::vector<fxOutline> l = {}) : layout(std::move(l)) { c.Layout = layout; }
};

TEST(ModernM2Live, EmptyContextChangesNothing) {
  const fxCtx empty;
  for (const char* id : kIds) {
    for (double u : {0.1, 0.55, 0.9}) {
      fxClaim c = live(id, u, 0.4, empty);
      EXPECT_TRUE(c.ok) << id;
      EXPECT_TRUE(same(c.c, plain(id, u, 0.4, 1))) << id;
    }
  }
}

TEST(ModernM2Live, ObjectsBlockTheWaterLight) {
  Ctx sofa({box("sofa", 0.3, 0.2, 0.6, 0.5)}), window({box("window", 0.3, 0.2, 0.6, 0.5)}),
      picture({box("picture", 0.3, 0.2, 0.6, 0.5)});
  const fxCtx empty;
  for (const char* id : {"m2-caustics", "m2-noctiluca"}) {
    // Inside an object (edges included): black and handled.
    for (auto [u, v] : {std::pair{0.45, 0.35}, std::pair{0.3, 0.2}, std::pair{0.6, 0.5}}) {
      fxClaim c = live(id, u, v, sofa.c);
      EXPECT_TRUE(c.ok) << id;
      EXPECT_TRUE(same(c.c, rgb{})) << id << " " << u << "," << v;
    }
    // Windows and pictures let it through untouched.
    EXPECT_TRUE(same(live(id, 0.45, 0.35, window.c).c, live(id, 0.45, 0.35, empty).c)) << id;
    EXPECT_TRUE(same(live(id, 0.45, 0.7, picture.c).c, live(id, 0.45, 0.7, empty).c)) << id;
    // Below the object a soft shadow: half the light straight under it, fading sideways and downwards.
    double dx = 0.65 - 0.6, dy = 0.6 - 0.5;
    double k = 1 - 0.5 * std::exp(-dx * dx / 0.003 - dy * dy / 0.03);
    EXPECT_TRUE(same(live(id, 0.65, 0.6, sofa.c).c, plain(id, 0.65, 0.6, k))) << id;
    rgb under = live(id, 0.45, 0.5 + 1e-9, sofa.c).c, half = plain(id, 0.45, 0.5 + 1e-9, 0.5);
    EXPECT_NEAR(under.g, half.g, 1e-6) << id;
    // Above and beside it nothing changes.
    EXPECT_TRUE(same(live(id, 0.45, 0.1, sofa.c).c, plain(id, 0.45, 0.1, 1))) << id;
  }
  // Two objects over one pixel: their shadows multiply.
  Ctx two({box("sofa", 0.3, 0.2, 0.6, 0.5), box("vessel", 0.4, 0.3, 0.5, 0.55)});
  double k1 = 1 - 0.5 * std::exp(-0.0 / 0.003 - 0.15 * 0.15 / 0.03);
  double k2 = 1 - 0.5 * std::exp(-0.0 / 0.003 - 0.1 * 0.1 / 0.03);
  rgb got = live("m2-caustics", 0.45, 0.65, two.c).c, want = plain("m2-caustics", 0.45, 0.65, k1 * k2);
  EXPECT_NEAR(got.g, want.g, 1e-6);
  // Other effects ignore objects.
  EXPECT_TRUE(same(live("m2-aurora", 0.45, 0.35, sofa.c).c, plain("m2-aurora", 0.45, 0.35, 1)));
}

TEST(ModernM2Live, FrostedGlassOnlyInTheFirstWindow) {
  const fxCtx empty;
  // No window: the whole surface with unchanged coordinates.
  EXPECT_TRUE(same(live("m2-frostedglass", 0.9, 0.9, Ctx({box("door", 0.1, 0.1, 0.3, 0.9)}).c).c,
                   plain("m2-frostedglass", 0.9, 0.9, 1)));
  // An empty window box does not count.
  EXPECT_TRUE(same(live("m2-frostedglass", 0.9, 0.9, Ctx({box("window", 0.3, 0.2, 0.3, 0.6)}).c).c,
                   plain("m2-frostedglass", 0.9, 0.9, 1)));
  Ctx win({box("window", 0.2, 0.2, 0.6, 0.6), box("window", 0.7, 0.1, 0.95, 0.9)});
  // Far outside: black, handled, also over the second window.
  for (auto [u, v] : {std::pair{0.65, 0.4}, std::pair{0.8, 0.5}, std::pair{0.4, 0.05}}) {
    fxClaim c = live("m2-frostedglass", u, v, win.c);
    EXPECT_TRUE(c.ok);
    EXPECT_TRUE(same(c.c, rgb{})) << u << "," << v;
  }
  // Inside: the glass stretched over the box.
  EXPECT_TRUE(same(live("m2-frostedglass", 0.3, 0.5, win.c).c,
                   plain("m2-frostedglass", (0.3 - 0.2) / (0.6 - 0.2), (0.5 - 0.2) / (0.6 - 0.2), 1)));
  // 0.0225 outside the right edge: half the intensity, coordinates held at the edge.
  rgb edge = live("m2-frostedglass", 0.6225, 0.4, win.c).c, want = plain("m2-frostedglass", 1, 0.5, 0.5);
  EXPECT_NEAR(edge.r, want.r, 1e-6);
  EXPECT_NEAR(edge.b, want.b, 1e-6);
  // Just past the fade: black.
  EXPECT_TRUE(same(live("m2-frostedglass", 0.6451, 0.4, win.c).c, rgb{}));
  EXPECT_FALSE(same(live("m2-frostedglass", 0.644, 0.4, win.c).c, rgb{}));
}

TEST(ModernM2Live, WindowsAndDoorsMoveTheirEffects) {
  Ctx two({box("door", 0.0, 0.0, 0.1, 0.1), box("window", 0.6, 0.3, 0.8, 0.5), box("window", 0.1, 0.1, 0.2, 0.2)});
  // The rays start from the first window's top centre.
  for (auto [u, v] : {std::pair{0.7, 0.35}, std::pair{0.2, 0.9}}) {
    EXPECT_TRUE(same(live("m2-godray", u, v, two.c).c, plain("m2-godray", u - (0.6 + 0.8) / 2 + 0.5, v - 0.3, 1)));
  }
  // The vortex centres on the first door.
  Ctx door({box("window", 0.6, 0.3, 0.8, 0.5), box("door", 0.1, 0.4, 0.3, 1.0)});
  EXPECT_TRUE(same(live("m2-vortex", 0.2, 0.7, door.c).c, plain("m2-vortex", 0.5, 0.5, 1)));
  EXPECT_TRUE(same(live("m2-vortex", 0.4, 0.9, door.c).c,
                   plain("m2-vortex", 0.4 - (0.1 + 0.3) / 2 + 0.5, 0.9 - (0.4 + 1.0) / 2 + 0.5, 1)));
}

TEST(ModernM2Live, TagsAndPeople) {
  fxTags night;
  night.Roles = {"Photo"};
  night.Subjects = {"SKY"};
  fxTags ocean = night;
  ocean.Subjects = {"ocean"};
  fxTags notPhoto = ocean;
  notPhoto.Roles = {"texture"};
  fxTags fire;
  fire.Themes = {"Warm"};
  auto with = [](const fxTags& t) {
    fxCtx c;
    c.Tags = &t;
    return c;
  };
  EXPECT_TRUE(same(live("m2-deepspace", 0.4, 0.4, with(night)).c, plain("m2-deepspace", 0.4, 0.4, 1.25)));
  EXPECT_TRUE(same(live("m2-aurora", 0.4, 0.4, with(night)).c, plain("m2-aurora", 0.4, 0.4, 1.25)));
  EXPECT_TRUE(same(live("m2-caustics", 0.4, 0.4, with(night)).c, plain("m2-caustics", 0.4, 0.4, 1)));
  const rgb sea{0.04f, 0.55f, 0.88f};
  for (const char* id : {"m2-caustics", "m2-noctiluca", "m2-bioluminescence"}) {
    // A black first colour becomes the sea's; a set one stays.
    EXPECT_TRUE(same(live(id, 0.4, 0.6, with(ocean), 3.3, rgb{}).c, plain(id, 0.4, 0.6, 1.2, 3.3, sea))) << id;
    EXPECT_TRUE(same(live(id, 0.4, 0.6, with(ocean)).c, plain(id, 0.4, 0.6, 1.2))) << id;
    EXPECT_TRUE(same(live(id, 0.4, 0.6, with(notPhoto), 3.3, rgb{}).c, plain(id, 0.4, 0.6, 1, 3.3, rgb{}))) << id;
  }
  // The lava floor is handed a fire colour for any role; it paints with its own ramp either way.
  EXPECT_TRUE(live("m2-lavafloor", 0.4, 0.6, with(fire)).ok);
  EXPECT_TRUE(same(live("m2-lavafloor", 0.4, 0.6, with(fire)).c, plain("m2-lavafloor", 0.4, 0.6, 1)));

  std::vector<playPoint> hand{playPoint{0.5, 0.5, 1, "hand", false}};
  fxCtx people;
  people.Live.Points = hand;
  EXPECT_TRUE(same(live("m2-quantumfield", 0.4, 0.6, people).c, plain("m2-quantumfield", 0.4, 0.6, 1.15)));
  EXPECT_TRUE(same(live("m2-bioluminescence", 0.4, 0.6, people).c, plain("m2-bioluminescence", 0.4, 0.6, 1.2)));
  for (double t : {0.0, 0.8, 2.4}) {
    rgb want = plain("m2-vortex", 0.4, 0.6, 1 + 0.3 * std::sin(2 * t), t);
    EXPECT_TRUE(same(live("m2-vortex", 0.4, 0.6, people, t).c, want)) << t;
  }
  EXPECT_TRUE(same(live("m2-godray", 0.4, 0.6, people).c, plain("m2-godray", 0.4, 0.6, 1)));
}

TEST(ModernM2Live, MusicGain) {
  fxCtx loud;
  loud.Audio.HasAudio = true;
  loud.Audio.Bass = loud.Audio.BeatPulse = 1;
  fxCtx bassOnly = loud;
  bassOnly.Audio.BeatPulse = 0;
  fxCtx muted = loud;
  muted.Audio.HasAudio = false;
  for (const char* id : kIds) {
    for (double u : {0.2, 0.7}) {
      rgb got = live(id, u, 0.45, loud).c, want = plain(id, u, 0.45, 1.4);
      EXPECT_NEAR(got.r, want.r, 1e-6) << id;
      EXPECT_NEAR(got.g, want.g, 1e-6) << id;
      EXPECT_NEAR(got.b, want.b, 1e-6) << id;
      EXPECT_TRUE(same(live(id, u, 0.45, bassOnly).c, plain(id, u, 0.45, 1 + 0.24 * 1 + 0.16 * 0))) << id;
      EXPECT_TRUE(same(live(id, u, 0.45, muted).c, plain(id, u, 0.45, 1))) << id;
    }
  }
}

TEST(ModernM2Live, RipplesShiftTheSamplePoint) {
  EnvSim sim;
  sim.cur[26 * 96 + 47] = 2;  // one raised cell near the middle
  EnvState env;
  env.Sim = &sim;
  fxCtx c;
  c.Env = &env;
  double u = 47.0 / 95, v = 26.0 / 53, h = sim.Height(u, v);
  ASSERT_NEAR(h, 2, 1e-9);
  for (const char* id : kIds) {
    EXPECT_TRUE(same(live(id, u, v, c).c, plain(id, u + 0.014 * h, v - 0.014 * h, 1))) << id;
    EXPECT_TRUE(same(live(id, 0.1, 0.1, c).c, plain(id, 0.1, 0.1, 1))) << id;  // flat water
  }
  EnvState none;
  c.Env = &none;
  EXPECT_TRUE(same(live("m2-aurora", u, v, c).c, plain("m2-aurora", u, v, 1)));
  // The height is clamped to the grid and bilinear between cells.
  EXPECT_EQ(sim.Height(-3, 26.0 / 53), 0);
  EXPECT_NEAR(sim.Height(47.5 / 95, 26.0 / 53), 1, 1e-9);
  EXPECT_EQ(sim.Height(std::nan(""), 0.5), 0);
}

TEST(ModernM2Live, RoomLightOnlyWhereDepthIs) {
  fxCtx room;
  room.DepthAt.fn = [](const void*, double u, double, fxDepthSample& s) {
    s = fxDepthSample{0.4, 0.0, 0.6, 0.8, true};
    return u < 0.5;
  };
  for (const char* id : kIds) {
    // No depth: the link's colour unchanged.
    EXPECT_TRUE(same(live(id, 0.75, 0.4, room).c, plain(id, 0.75, 0.4, 1))) << id;
    rgb base = plain(id, 0.25, 0.4, 1), lit = live(id, 0.25, 0.4, room).c;
    double F = 0.04 + 0.96 * std::pow(1 - 0.8, 3);
    double s = clamp01(0.05 * fxGGXSpecular(0, 0.6, 0.8, 0.22));
    double k = 0.8 + 0.2 * clamp01(-0.55 * 0.6 + 0.75 * 0.8) * (0.75 + 0.25 * 0.4);
    EXPECT_FLOAT_EQ(lit.r, static_cast<float>(clamp01(base.r * k + 0.12 * F + s))) << id;
    EXPECT_FLOAT_EQ(lit.g, static_cast<float>(clamp01(base.g * k + 0.14 * F + s))) << id;
    EXPECT_FLOAT_EQ(lit.b, static_cast<float>(clamp01(base.b * k + 0.18 * F + s))) << id;
  }
}

TEST(ModernM2Live, OtherIdsStayUnhandled) {
  std::vector<fxOutline> layout{box("sofa", 0, 0, 1, 1), box("window", 0, 0, 1, 1)};
  EnvSim sim;
  for (double& h : sim.cur) h = 1;
  EnvState env;
  env.Sim = &sim;
  fxCtx c;
  c.Layout = layout;
  c.Env = &env;
  c.Audio.HasAudio = true;
  c.Audio.Bass = 1;
  c.DepthAt.fn = [](const void*, double, double, fxDepthSample& s) {
    s = fxDepthSample{0.5, 0, 0, 1, true};
    return true;
  };
  for (const char* id : {"m2-nothing", "m-caustics", "M2-caustics", "m2-caustics ", "", "m-fire"}) {
    fxClaim r = live(id, 0.5, 0.5, c);
    EXPECT_FALSE(r.ok) << id;
    EXPECT_TRUE(same(r.c, rgb{})) << id;
  }
}

TEST(ModernM2Live, FrontRoutesTheM2IdsHere) {
  // Through the modern front (planned and by id) the answer is this front's, prepared cells included.
  auto cells = prepareModernCells(3.3, 1, kAspect);
  fxCtx c;
  c.ModernCells = cells.get();
  c.Audio.HasAudio = true;
  c.Audio.Bass = 0.5;
  for (const char* id : kIds) {
    fxClaim want = live(id, 0.3, 0.7, c);
    fxClaim byId = fxModernLive(id, {}, 0.3, 0.7, 3.3, kC1, kC2, 1, 1, kAspect, c);
    fxClaim byCode = fxModernLiveCoded(modernRouteCode(id), id, {}, 0.3, 0.7, 3.3, kC1, kC2, 1, 1, kAspect, c);
    EXPECT_TRUE(byId.ok && byCode.ok) << id;
    EXPECT_TRUE(same(byId.c, want.c)) << id;
    EXPECT_TRUE(same(byCode.c, want.c)) << id;
    EXPECT_EQ(modernRouteOf(id).dest, modernDest::M8Live) << id;
  }
}

}  // namespace
}  // namespace lw
