// Magic ink's cycle and reach, the carved block wall with and without room relief, and the hand-over.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/core/audio_reactive.h"
#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_shade.h"

namespace lw {
namespace {

const rgb kC1{0.9f, 0.6f, 0.3f}, kC2{0.1f, 0.2f, 0.5f};

rgb paint6(std::string_view id, double u, double v, double t, const fxCtx& ctx, double aspect = 16.0 / 9,
           double inten = 1) {
  fxClaim c = fxModern6(id, u, v, t, kC1, kC2, 1, inten, aspect, {}, &ctx);
  EXPECT_TRUE(c.ok) << id;
  return c.c;
}

// Every pixel of a coarse grid, row by row.
std::vector<rgb> grid(std::string_view id, double t, const fxCtx& ctx, double aspect = 16.0 / 9, double inten = 1) {
  std::vector<rgb> out;
  for (int j = 0; j < 36; ++j) {
    for (int i = 0; i < 64; ++i) out.push_back(paint6(id, (i + 0.5) / 64, (j + 0.5) / 36, t, ctx, aspect, inten));
  }
  return out;
}

int inked(const std::vector<rgb>& px) {
  const rgb floor = tone(0.004, 0.004, 0.008);
  int n = 0;
  for (const rgb& c : px) n += c == floor ? 0 : 1;
  return n;
}

TEST(ModernGroup6, InkCycle) {
  audioReactiveMul.store(1);
  const fxCtx quiet;
  fxCtx loud;
  loud.Audio.HasAudio = true;
  loud.Audio.Level = loud.Audio.Bass = loud.Audio.Mid = loud.Audio.High = loud.Audio.BeatPulse = 1;  // a = 1.7
  const int all = 64 * 36;

  // Start of a cycle: only the ragged edge is inked; the middle shows the fixed near-black floor.
  auto start = grid("m-ink", 0, quiet);
  EXPECT_GT(inked(start), 0);
  EXPECT_LT(inked(start), all / 3);
  EXPECT_EQ(paint6("m-ink", 0.5, 0.5, 0, quiet), tone(0.004, 0.004, 0.008));
  // The floor is not scaled by the intensity.
  EXPECT_EQ(paint6("m-ink", 0.5, 0.5, 0, quiet, 16.0 / 9, 0), tone(0.004, 0.004, 0.008));

  // Growing: loud audio pushes the front further in.
  EXPECT_GT(inked(grid("m-ink", 4, loud)), inked(grid("m-ink", 4, quiet)));
  // Holding: full reach covers every surface shape, wide or tall.
  for (double aspect : {16.0 / 9, 1.0, 0.5}) EXPECT_EQ(inked(grid("m-ink", 10, quiet, aspect)), all) << aspect;
  // Fading takes no audio term.
  EXPECT_EQ(grid("m-ink", 12.5, loud), grid("m-ink", 12.5, quiet));
  // Just before the cycle ends the ink is nearly black; then it starts again from the edges.
  for (const rgb& c : grid("m-ink", 14 * 0.999, quiet)) EXPECT_LT(std::max({c.r, c.g, c.b}), 0.02f);
  auto again = grid("m-ink", 14, quiet);
  const rgb floor = tone(0.004, 0.004, 0.008);
  for (std::size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i] == floor, start[i] == floor) << i;
}

TEST(ModernGroup6, DepthWallAndRoomRelief) {
  const fxCtx none;
  // Joints between the rows are black, and no intensity is black everywhere.
  for (double u : {0.1, 0.37, 0.8}) EXPECT_EQ(paint6("m-depth", u, 1.0 / 3, 2, none), rgb{}) << u;
  for (const rgb& c : grid("m-depth", 2, none, 16.0 / 9, 0)) EXPECT_EQ(c, rgb{});
  // Without room data the lit wall still shows.
  auto plain = grid("m-depth", 2, none);
  float brightest = 0;
  for (const rgb& c : plain) brightest = std::max(brightest, c.r);
  EXPECT_GT(brightest, 0.2f);

  // A tilted room blends in 35 % of its own lighting: most of the wall changes, none of it by much.
  std::vector<float> normals;
  for (int i = 0; i < 4 * 4; ++i) normals.insert(normals.end(), {0.8f, 0.0f, 0.6f});
  fxCtx room;
  fxSetNormals(room, normals, 4, 4);
  ASSERT_TRUE(fxSampleRoomDepthAndNormal(0.5, 0.5, room).known);
  auto lit = grid("m-depth", 2, room);
  ASSERT_EQ(lit.size(), plain.size());
  int changed = 0;
  for (std::size_t i = 0; i < lit.size(); ++i) {
    changed += lit[i] == plain[i] ? 0 : 1;
    EXPECT_LT(std::fabs(lit[i].r - plain[i].r), 0.35f);
  }
  EXPECT_GT(changed, static_cast<int>(lit.size()) / 2);
}

TEST(ModernGroup6, OtherIdsGoToTheNextLink) {
  const fxCtx ctx;
  // Same length as the group's ids but not theirs.
  for (const char* id : {"m-inx", "m-Ink", "m-deptx", "m-depth "}) {
    fxClaim c = fxModern6(id, 0.3, 0.4, 1, kC1, kC2, 1, 1, 1, {}, &ctx);
    EXPECT_FALSE(c.ok) << id;
    EXPECT_EQ(c.c, rgb{}) << id;
  }
  // Ids of the next link come back painted by it, with the same arguments and context.
  fxCtx audio;
  audio.Audio.HasAudio = true;
  audio.Audio.Bass = 0.7;
  for (const char* id : {"m-vhs", "m-clock", "m-vu", "m-spotlight"}) {
    fxClaim a = fxModern6(id, 0.3, 0.4, 1, kC1, kC2, 1.5, 0.8, 1.2, {}, &audio);
    fxClaim b = fxModern7(id, 0.3, 0.4, 1, kC1, kC2, 1.5, 0.8, 1.2, {}, &audio);
    EXPECT_TRUE(a.ok) << id;
    EXPECT_EQ(a.c, b.c) << id;
  }
  // No context list works as an all-zero context.
  EXPECT_EQ(fxModern6("m-depth", 0.3, 0.4, 1, kC1, kC2, 1, 1, 1, {}, nullptr).c,
            fxModern6("m-depth", 0.3, 0.4, 1, kC1, kC2, 1, 1, 1, {}, &ctx).c);
}

}  // namespace
}  // namespace lw
