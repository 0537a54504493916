#include "effects/core/fx_room.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effects/core/pixel_router.h"
#include "effects/families/room_engines/env_state.h"
#include "effects/families/vadovi/objiq_know.h"
#include "effects/families/zovo/t5_room3d.h"
#include "mapping/t3_lut.h"

namespace lw {
namespace {

// A depth sampler answering one fixed sample everywhere.
struct FixedSampler {
  fxDepthSample s;
  static bool call(const void* user, double, double, fxDepthSample& out) {
    out = static_cast<const FixedSampler*>(user)->s;
    return out.known;
  }
};

// The effect under test paints (u, v, 0.5), so the output shows where it was sampled.
fxClaim paintUV(std::string_view, fxClock, double u, double v, double, rgb, rgb, double, double, double,
                const fxCtx&) {
  return {{static_cast<float>(u), static_cast<float>(v), 0.5f}, true};
}

class RoomRouted : public ::testing::Test {
 protected:
  void SetUp() override {
    fam.fxModernLive = paintUV;
    fxRegisterRoomPasses(fam);
  }
  rgb at(double u, double v) {
    fxRoutedPlan p = fxPlanRouted("m-roomtest", 4, fam, false);
    return fxPixelRoutedPlanned(p, fxClock{}, u, v, 0, {}, {}, 1, 1, 1, 1, ctx);
  }
  static void expectRGB(rgb got, double r, double g, double b) {
    EXPECT_NEAR(got.r, r, 1e-6);
    EXPECT_NEAR(got.g, g, 1e-6);
    EXPECT_NEAR(got.b, b, 1e-6);
  }
  fxFamilies fam;
  fxCtx ctx;
};

TEST_F(RoomRouted, NoRoomInformationStaysNeutral) {
  expectRGB(at(0.3, 0.7), 0.3, 0.7, 0.5);
  // Only structural kinds in the layout: still no pull and no edge shading.
  std::vector<fxOutline> walls{{{}, " Wall ", 0.2, 0.2, 0.8, 0.8}, {{}, "FLOOR", 0.0, 0.6, 1.0, 1.0}};
  ctx.Layout = walls;
  expectRGB(at(0.3, 0.7), 0.3, 0.7, 0.5);
}

TEST_F(RoomRouted, GoldenPixels) {
  // Inside a lamp with flat depth 0.3: pulled toward the lamp's own frame, lit by depth and the object.
  FixedSampler flatNear{{0.3, 0, 0, 1, true}};
  std::vector<fxOutline> lamp{{{}, "lamp", 0.4, 0.4, 0.8, 0.8}};
  ctx.DepthAt = {&FixedSampler::call, &flatNear};
  ctx.Layout = lamp;
  expectRGB(at(0.5, 0.5), 0.5008203854796884, 0.5008203854796884, 0.6451831963180635);

  // A tilted far surface without objects: parallax shift along the normal, cool rim.
  FixedSampler tilted{{0.8, 0.6, 0, 0.8, true}};
  ctx = fxCtx{};
  ctx.DepthAt = {&FixedSampler::call, &tilted};
  expectRGB(at(0.5, 0.5), 0.5516966699335487, 0.5455431718317887, 0.545756562581647);

  // No depth, just outside a seat: contact shadow and thin border glow.
  std::vector<fxOutline> seat{{{}, "seat", 0.6, 0.4, 0.9, 0.9}};
  ctx = fxCtx{};
  ctx.Layout = seat;
  expectRGB(at(0.58, 0.5), 0.5640641379167879, 0.4862621878592999, 0.4862621878592999);
}

TEST_F(RoomRouted, RoomFieldReactsAtThePixelItself) {
  std::vector<float> z{0.5f}, n{0, 0, 1}, edge{0.5f}, crease{-1}, ao{0.5f};
  RoomReactionField f{1, 1, z, n, edge, crease, ao};
  std::vector<fxOutline> lamp{{{}, "lamp", 0.0, 0.0, 1.0, 1.0}};
  ctx.RoomReactive325 = &f;
  ctx.Layout = lamp;  // would pull the sample point, but a room field keeps the pixel's own (u, v)
  rgb c = fxRoomReaction325({0.4f, 0.6f, 0.5f}, 0.9, 0.1, 0, ctx);
  expectRGB(c, 0.3772987664000001, 0.5609958096, 0.49225820800000003);
  rgb routed = at(0.4, 0.6);
  rgb want = fxRoomReaction325({0.4f, 0.6f, 0.5f}, 0.4, 0.6, 0, ctx);
  expectRGB(routed, want.r, want.g, want.b);
  // A field without cells, or non-finite coordinates, leaves the colour alone.
  RoomReactionField empty;
  ctx.RoomReactive325 = &empty;
  expectRGB(fxRoomReaction325({0.4f, 0.6f, 0.5f}, 0.5, 0.5, 0, ctx), 0.4, 0.6, 0.5);
  ctx.RoomReactive325 = &f;
  expectRGB(fxRoomReaction325({0.4f, 0.6f, 0.5f}, NAN, 0.5, 0, ctx), 0.4, 0.6, 0.5);
}

TEST(Room, Kinds) {
  struct Case {
    const char* kind;
    bool physical;
  } kinds[] = {{"lamp", true}, {" Wall ", false}, {"CEILING", false}, {"floor", false}, {"Unknown", false},
               {"unclassified", false}, {"", false}, {"   ", false}, {"walls", true}};
  for (const Case& c : kinds) EXPECT_EQ(fxIsPhysicalObjectKind(c.kind), c.physical) << c.kind;
  struct Id {
    const char* id;
    bool native;
  } ids[] = {{"solid", true}, {"fx:solid", true}, {"m-kiro-ink", true}, {"fx:m-portal", true},
             {"m-portalx", false}, {"fire", false}, {"fx:fx:solid", false}};
  for (const Id& c : ids) EXPECT_EQ(fxHasNativeLayoutCoords(c.id), c.native) << c.id;
}

TEST(Room, BoxSearch) {
  fxBoxSearch s;
  fxAutoPlaceCheckBox(s, 0.5, 0.5, 0.0, 0.0, 1.0, 1.0);
  fxAutoPlaceCheckBox(s, 0.5, 0.5, 0.4, 0.4, 0.6, 0.6);  // smaller wins
  fxAutoPlaceCheckBox(s, 0.5, 0.5, 0.3, 0.3, 0.5, 0.5);  // equal area: the first stays
  EXPECT_TRUE(s.found);
  EXPECT_EQ(s.x0, 0.4);
  EXPECT_DOUBLE_EQ(s.minEdge, 0.0);  // on the third box's corner
  fxBoxSearch thin;
  fxAutoPlaceCheckBox(thin, 0.5, 0.5, 0.0, 0.0, 0.02, 1.0);  // 0.02 wide: ignored, even for the distance
  EXPECT_FALSE(thin.found);
  EXPECT_EQ(thin.minEdge, 1e9);
}

TEST(Room, PlacementRules) {
  FixedSampler flat{{0.3, 0, 0, 1, true}};
  fxCtx ctx;
  ctx.DepthAt = {&FixedSampler::call, &flat};
  std::vector<fxOutline> lamp{{{}, "lamp", 0.4, 0.4, 0.8, 0.8}};
  ctx.Layout = lamp;
  fxRoomPlacement solid = fxAutoPlaceRoomUVForEffect("solid", 0.5, 0.5, ctx);
  EXPECT_FALSE(solid.Apply);
  EXPECT_EQ(solid.U, 0.5);
  // "fx:solid" lays itself out: depth only, no pull toward the lamp.
  fxRoomPlacement native = fxAutoPlaceRoomUVForEffect("fx:solid", 0.5, 0.5, ctx);
  EXPECT_TRUE(native.Apply && native.HasDepth && !native.InObject);
  EXPECT_EQ(native.U, 0.5);
  EXPECT_EQ(native.EdgeDist, 1);
  fxRoomPlacement placed = fxAutoPlaceRoomUVForEffect("fire", 0.5, 0.5, ctx);
  EXPECT_TRUE(placed.InObject);
  EXPECT_DOUBLE_EQ(placed.U, 0.3875);
  EXPECT_DOUBLE_EQ(placed.EdgeDist, 0.1);
}

TEST(Room, DepthSources) {
  // A depth map alone: the normal comes from the four neighbours, clamped at the border.
  std::vector<float> ramp{0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f};
  fxDepthMap map{3, 3, ramp};
  fxCtx ctx;
  ctx.Depth = &map;
  fxDepthSample s = fxSampleRoomDepthAndNormal(0.5, 0.5, ctx);
  ASSERT_TRUE(s.known);
  EXPECT_FLOAT_EQ(s.d, 0.5);
  double gx = 2 * (0.0 - 1.0), len = std::sqrt(gx * gx + 1);
  EXPECT_NEAR(s.nx, gx / len, 1e-12);
  EXPECT_NEAR(s.ny, 0, 1e-12);
  s = fxSampleRoomDepthAndNormal(0.0, 0.0, ctx);  // left neighbour clamps onto the pixel itself
  ASSERT_TRUE(s.known);
  gx = 2 * (0.0 - 0.5), len = std::sqrt(gx * gx + 1);
  EXPECT_NEAR(s.nx, gx / len, 1e-12);

  // A normal grid alone: depth derived from the normal, z made positive.
  std::vector<float> normals{0, 0, -2};
  fxCtx grid;
  fxSetNormals(grid, normals, 1, 1);
  s = fxSampleRoomDepthAndNormal(0.2, 0.9, grid);
  ASSERT_TRUE(s.known);
  EXPECT_EQ(s.d, 0.5);
  EXPECT_EQ(s.nz, 1);
  std::vector<float> tilted{3, 0, 4};
  fxSetNormals(grid, tilted, 1, 1);
  s = fxSampleRoomDepthAndNormal(0.2, 0.9, grid);
  EXPECT_NEAR(s.d, 0.5 - 0.25 * 0.2, 1e-12);
  std::vector<float> broken{NAN, 0, 1};
  fxSetNormals(grid, broken, 1, 1);
  EXPECT_FALSE(fxSampleRoomDepthAndNormal(0.2, 0.9, grid).known);
  EXPECT_FALSE(fxSampleRoomDepthAndNormal(1.5, 0.9, grid).known);
}

TEST(Room, ValidKnowledge) {
  objiqKnow heights{2, 2, {0.1f, 0.2f, 0.3f, 0.4f}, {}, {}};
  objiqKnow normals{1, 2, {}, {0, 0, 1, 0, 0, 1}, {}};
  objiqKnow misSized{2, 2, {0.1f}, {0, 0, 1}, {}};
  objiqKnow cardsOnly{0, 0, {}, {}, {{"cup", 0.1, {0, 0, 1, 1}}}};
  objiqKnow misSizedWithCard = misSized;
  misSizedWithCard.Cards = cardsOnly.Cards;
  struct Case {
    const objiqKnow* k;
    bool valid;
  } cases[] = {{nullptr, false}, {&heights, true}, {&normals, true}, {&misSized, false},
               {&cardsOnly, true}, {&misSizedWithCard, true}};
  for (const Case& c : cases) EXPECT_EQ(fxHasValidKnow(c.k), c.valid);
  // Valid knowledge alone is room information; a mis-sized grid without cards is not.
  fxCtx ctx;
  ctx.Know = &misSized;
  EXPECT_FALSE(fxHasRoomContext(ctx));
  ctx.Know = &cardsOnly;
  EXPECT_TRUE(fxHasRoomContext(ctx));
}

TEST(Room, KnowledgeAndLaterSources) {
  FixedSampler none{{0, 0, 0, 1, false}};
  // Heights stand in for a sampler that answers nothing; a height of 0 or below is ignored.
  objiqKnow k{2, 1, {0.1f, 0.0f}, {}, {}};
  fxCtx ctx;
  ctx.DepthAt = {&FixedSampler::call, &none};
  ctx.Know = &k;
  fxDepthSample s = fxSampleRoomDepthAndNormal(0.1, 0.5, ctx);
  ASSERT_TRUE(s.known);
  EXPECT_NEAR(s.d, 0.5 - 1.6 * 0.1f, 1e-7);
  EXPECT_FALSE(fxSampleRoomDepthAndNormal(0.9, 0.5, ctx).known);
  // A sampler that answers keeps its depth; the heights are not asked.
  FixedSampler flatFar{{0.9, 0, 0, 1, true}};
  ctx.DepthAt = {&FixedSampler::call, &flatFar};
  EXPECT_DOUBLE_EQ(fxSampleRoomDepthAndNormal(0.1, 0.5, ctx).d, 0.9);

  // Cards only: the first containing card with relief gives the depth.
  objiqKnow cards{0, 0, {}, {}, {{"vase", 0.0, {0, 0, 1, 1}}, {"cup", 0.1, {0.2, 0.2, 0.6, 0.6}}}};
  fxCtx c2;
  c2.Know = &cards;
  s = fxSampleRoomDepthAndNormal(0.6, 0.6, c2);  // on the edge: inside
  ASSERT_TRUE(s.known);
  EXPECT_NEAR(s.d, 0.34, 1e-12);
  EXPECT_FALSE(fxSampleRoomDepthAndNormal(0.8, 0.8, c2).known);  // only the relief-0 card

  // Knowledge normals: a flat sampler takes the learned normal, its depth stays.
  objiqKnow kn{1, 1, {}, {0, 3, 4}, {}};
  fxCtx c3;
  FixedSampler flatNear{{0.3, 0, 0, 1, true}};
  c3.DepthAt = {&FixedSampler::call, &flatNear};
  c3.Know = &kn;
  s = fxSampleRoomDepthAndNormal(0.5, 0.5, c3);
  EXPECT_DOUBLE_EQ(s.d, 0.3);
  EXPECT_NEAR(s.ny, 0.6, 1e-12);
  EXPECT_NEAR(s.nz, 0.8, 1e-12);

  // The wrap table's normal, through the registered lookup.
  fxFamilies saved = fxFamilyRegistry();
  fxFamilyRegistry().t3NormalAtUV = [](const T3LUT& t, double u, double v, double (&n)[3]) {
    return t.normalAtUV(u, v, n);
  };
  T3LUT t3;
  t3.NW = 1, t3.NH = 1, t3.UVNormal = {0, 0, -1};
  fxCtx c4;
  c4.T3 = &t3;
  EXPECT_TRUE(fxHasRoomContext(c4));
  s = fxSampleRoomDepthAndNormal(0.5, 0.5, c4);
  ASSERT_TRUE(s.known);
  EXPECT_EQ(s.d, 0.5);
  EXPECT_EQ(s.nz, 1);
  t3.UVNormal = {NAN, 0, 1};
  EXPECT_FALSE(fxSampleRoomDepthAndNormal(0.5, 0.5, c4).known);
  fxFamilyRegistry() = saved;

  // The room 3D grid, only when nothing else answered.
  t5Room3D r3;
  r3.GridW = 2, r3.GridH = 1, r3.Grid = {0.25f, 1.5f};
  fxCtx c5;
  c5.Room3D = &r3;
  EXPECT_TRUE(fxHasRoomContext(c5));
  EXPECT_DOUBLE_EQ(fxSampleRoomDepthAndNormal(0.2, 0.5, c5).d, 0.25);
  EXPECT_DOUBLE_EQ(fxSampleRoomDepthAndNormal(0.9, 0.5, c5).d, 1.0);  // clamped
  c5.DepthAt = {&FixedSampler::call, &flatNear};
  EXPECT_DOUBLE_EQ(fxSampleRoomDepthAndNormal(0.2, 0.5, c5).d, 0.3);

  // The environment's photo: luminance as depth, its gradient as the normal.
  EnvState env;
  env.Depth.W = 3, env.Depth.H = 1, env.Depth.Lum = {0.2f, 0.4f, 0.6f};
  fxCtx c6;
  c6.Env = &env;
  EXPECT_TRUE(fxHasRoomContext(c6));
  s = fxSampleRoomDepthAndNormal(0.5, 0.5, c6);
  ASSERT_TRUE(s.known);
  EXPECT_NEAR(s.d, 0.4, 1e-7);
  EXPECT_LT(s.nx, 0);
  EXPECT_GT(s.nz, 0);
  EnvState dark;  // no photo: no room information
  c6.Env = &dark;
  EXPECT_FALSE(fxHasRoomContext(c6));
}

TEST(Room, KnowledgeCardsPullLikeOutlines) {
  objiqKnow k{0, 0, {}, {}, {{" Floor ", 0.2, {0, 0, 1, 1}}, {"vase", 0.0, {0.4, 0.4, 0.8, 0.8}}}};
  fxCtx ctx;
  ctx.Know = &k;
  fxRoomPlacement p = fxAutoPlaceRoomUV(0.5, 0.5, ctx);
  EXPECT_TRUE(p.InObject);  // the vase, not the floor
  EXPECT_TRUE(p.HasDepth);  // the first card with relief gives the depth, whatever its class
  EXPECT_NEAR(p.Depth, 0.18, 1e-12);
  EXPECT_DOUBLE_EQ(p.U, clamp01(0.55 * 0.5 + 0.45 * 0.25));
  EXPECT_DOUBLE_EQ(p.EdgeDist, 0.1);
}

TEST(Room, PlannedPlacementEqualsThePlacementById) {
  fxFamilies fam;
  fxRegisterRoomPasses(fam);
  FixedSampler tilted{{0.8, 0.3, -0.2, 0.93, true}};
  std::vector<fxOutline> lamp{{{}, "lamp", 0.4, 0.4, 0.8, 0.8}};
  fxCtx room;
  room.DepthAt = {&FixedSampler::call, &tilted};
  room.Layout = lamp;
  for (const char* id : {"solid", "fx:solid", "m-portal", "rodurev-mist", "fire", "m-fire", ""}) {
    const std::uint8_t mode = fxPlaceModeFor(fam, id);
    ASSERT_NE(mode, 0) << id;
    const fxCtx none;
    for (const fxCtx* ctx : {static_cast<const fxCtx*>(&room), &none}) {
      const fxCtx& c = *ctx;
      for (auto [u, v] : {std::pair{0.5, 0.5}, std::pair{0.1, 0.9}, std::pair{1.0, 0.0}}) {
        fxPlacement a = fxPlacePlanned(fam, mode, id, u, v, c), b = fxPlace(fam, id, u, v, c);
        EXPECT_TRUE(a.pu == b.pu && a.pv == b.pv && a.depth == b.depth && a.nx == b.nx && a.ny == b.ny &&
                    a.nz == b.nz && a.edge == b.edge && a.flag1 == b.flag1 && a.flag2 == b.flag2 &&
                    a.finish == b.finish)
            << id << " " << u << "," << v;
      }
    }
  }
  EXPECT_EQ(fxPlaceModeOf("solid"), fxPlaceMode::Never);
  EXPECT_EQ(fxPlaceModeOf("fx:solid"), fxPlaceMode::Native);
  EXPECT_EQ(fxPlaceModeOf("fire"), fxPlaceMode::Auto);
  // Without the planned slots the plan's code is 0 and the id form answers.
  fxFamilies bare;
  bare.fxAutoPlaceRoomUVForEffect = fam.fxAutoPlaceRoomUVForEffect;
  EXPECT_EQ(fxPlaceModeFor(bare, "fire"), 0);
}

TEST(Room, ShadingHelpers) {
  EXPECT_EQ(fxFastExpNeg(0), 1);
  EXPECT_DOUBLE_EQ(fxFastExpNeg(1), 1 / 2.715);
  EXPECT_EQ(fxFastExpNeg(12), 0);
  EXPECT_EQ(fxFastPow16(0.5), 1.0 / 65536);
  EXPECT_EQ(fxFastPow16(-1), 0);
  EXPECT_EQ(fxFastPow16(2), 1);
  const double invPi = 1 / 3.14159265358979323846;
  for (double nz : {1.0, 0.5}) EXPECT_NEAR(fxGGXSpecular(0, 0, nz, 1), invPi, 1e-12);

  rgb dim{0.0004f, 0.0004f, 0.0004f};
  EXPECT_EQ(fxEnhanceAllEffectsWithRoomDepth(true, true, dim, 0, 0, 0, 0, 0, 0, 1, 0).r, dim.r);
  rgb c{0.5f, 0.5f, 0.5f};
  rgb far = fxEnhanceAllEffectsWithRoomDepth(false, false, c, 0, 0, 0, 0, 0, 0, 1, 0.05);
  EXPECT_EQ(far.r, 0.5f);
  rgb edge = fxEnhanceAllEffectsWithRoomDepth(false, false, c, 0, 0, 0, 0, 0, 0, 1, 0);
  EXPECT_NEAR(edge.r, 0.5 * (1 - 0.16 + 0.1), 1e-6);
  rgb bad = fxEnhanceAllEffectsWithRoomDepth(false, false, {NAN, 0.5f, INFINITY}, 0, 0, 0, 0, 0, 0, 1, 1);
  EXPECT_EQ(bad.r, 0);
  EXPECT_EQ(bad.b, 0);
}

}  // namespace
}  // namespace lw
