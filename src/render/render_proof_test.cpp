#include "render/render_proof.h"

#include <gtest/gtest.h>

#include <thread>

#include "render/frame.h"

namespace lw {
namespace {

std::string_view family(std::string_view id) { return id.starts_with("m-") ? std::string_view("ghost") : ""; }

struct Rect {
  std::string fx, surf;
  int x0, y0, w, h;
  std::array<std::uint8_t, 3> bgr{0, 0, 200};
  bool isFX = true;
  double inten = 1;
  const void* demo = nullptr;
  bool study = false;
};

// Paints each rectangle in order as the row painter does: rows in bands over `workers` threads, a proof
// write after every pixel write, a join before the next plan.
void paint(showAudioProofState* st, Frame& f, const std::vector<Rect>& plans, int workers, int panicAt = -1) {
  for (std::size_t k = 0; k < plans.size(); ++k) {
    const Rect& p = plans[k];
    showAudioPlanProof* pp =
        st->beginPlan(static_cast<int>(k), {p.demo, p.study, p.fx, p.surf, p.isFX, p.x0, p.y0, p.w, p.h}, p.inten);
    auto band = [&](int worker) {
      for (int y = worker; y < p.h; y += workers) {
        if (static_cast<int>(k) == panicAt) {
          pp->panicked();
          return;
        }
        for (int x = 0; x < p.w; ++x) {
          const int off = static_cast<int>(((p.y0 + y) * f.W + p.x0 + x) * 4);
          auto* px = &f.Pix[static_cast<std::size_t>(off)];
          const std::uint8_t b0 = px[0], g0 = px[1], r0 = px[2];
          px[0] = p.bgr[0], px[1] = p.bgr[1], px[2] = p.bgr[2];
          pp->written(worker, y * p.w + x, off, b0, g0, r0, px[0], px[1], px[2]);
        }
      }
    };
    if (workers == 1) {
      band(0);
    } else {
      std::vector<std::thread> ts;
      for (int w = 0; w < workers; ++w) ts.emplace_back(band, w);
      for (auto& t : ts) t.join();
    }
    st->endPlan(static_cast<int>(k));
  }
}

std::shared_ptr<const showAudioRenderRecord> render(const std::vector<Rect>& plans, int workers = 1,
                                                    std::function<void(Frame&, showAudioProofState&)> after = {},
                                                    int panicAt = -1) {
  ShowAudioProof proof(family);
  proof.set(true);
  Frame f = newFrame(64, 48);
  const std::string scene = "hall";
  auto st = proof.begin(&scene, static_cast<int>(plans.size()), 7, f, 2.5, 1);
  paint(st.get(), f, plans, workers, panicAt);
  if (after) after(f, *st);
  proof.finish(std::move(st), f);
  return proof.latest();
}

std::string verdicts(const showAudioRenderRecord& r) {
  std::string s;
  for (const auto& c : r.Candidates) s += "+" + c.FxID + "@" + c.SurfaceID + " ";
  for (const auto& d : r.Drops) s += "-" + d.FxID + "@" + d.SurfaceID + ": " + d.Reason + " ";
  return s;
}

TEST(RenderProof, CandidatesAndEveryDropReason) {
  const std::array<std::uint8_t, 3> black{0, 0, 0};
  auto blackOut = [](int x0, int y0, int w, int h) {
    return [=](Frame& f, showAudioProofState&) {
      for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
          for (int c = 0; c < 3; ++c) f.Pix[static_cast<std::size_t>((y * f.W + x) * 4 + c)] = 0;
    };
  };
  struct Case {
    const char* name;
    std::vector<Rect> plans;
    std::string want;
    std::function<void(Frame&, showAudioProofState&)> after = {};
  } cases[] = {
      {"two lit effects apart", {{"m-web", "s2", 0, 0, 8, 8}, {"m-fog", "s1", 20, 0, 8, 8}}, "+m-fog@s1 +m-web@s2 "},
      {"no family, not an effect", {{"x-other", "s1", 0, 0, 4, 4}, {"m-fog", "s2", 10, 10, 4, 4, {}, false}}, ""},
      {"overlap",
       {{"m-fog", "s1", 0, 0, 8, 8}, {"m-web", "s2", 4, 4, 8, 8, {0, 200, 0}}},
       "-m-fog@s1: another drawn plan overlaps its painted region "
       "-m-web@s2: another drawn plan overlaps its painted region "},
      {"overlap on black",
       {{"m-fog", "s1", 0, 0, 8, 8}, {"m-web", "s2", 4, 4, 8, 8, {0, 200, 0}}, {"pic", "s3", 40, 40, 4, 4}},
       "-m-fog@s1: another drawn plan overlaps its painted region "
       "-m-web@s2: another drawn plan overlaps its painted region ",
       blackOut(0, 0, 12, 12)},
      {"overlap with a picture plan",
       {{"m-fog", "s1", 0, 0, 8, 8}, {"picture", "s2", 6, 6, 4, 4, {9, 9, 9}, false}},
       "-m-fog@s1: another drawn plan overlaps its painted region "},
      {"region black in the final frame",
       {{"m-fog", "s1", 0, 0, 8, 8}, {"picture", "s2", 20, 20, 4, 4, {9, 9, 9}, false}},
       "-m-fog@s1: its painted region is black in the final frame ", blackOut(0, 0, 8, 8)},
      {"final frame black", {{"m-fog", "s1", 0, 0, 8, 8}}, "-m-fog@s1: final frame is black ",
       blackOut(0, 0, 8, 8)},
      {"same colour as before",
       {{"m-fog", "s1", 0, 0, 8, 8, black}, {"picture", "s2", 20, 20, 4, 4, {9, 9, 9}, false}},
       "-m-fog@s1: no actual changed pixels at blend write "},
      {"empty rectangle",
       {{"m-fog", "s1", 0, 0, 0, 8}, {"picture", "s2", 20, 20, 4, 4, {9, 9, 9}, false}},
       "-m-fog@s1: no actual changed pixels at blend write "},
      {"zero intensity", {{"m-fog", "s1", 0, 0, 8, 8, {0, 0, 200}, true, 0}}, "-m-fog@s1: zero intensity envelope "},
      {"looks overlay", {{"m-fog", "s1", 0, 0, 8, 8}}, "-m-fog@s1: looks overlay active on this frame ",
       [](Frame&, showAudioProofState& st) { st.noteLooks(); }},
  };
  for (const auto& c : cases) {
    auto rec = render(c.plans, 1, c.after);
    ASSERT_TRUE(rec) << c.name;
    EXPECT_EQ(verdicts(*rec), c.want) << c.name;
    EXPECT_EQ(rec->SceneName, "hall");
    EXPECT_EQ(rec->Rev, 7u);
  }
}

TEST(RenderProof, TotalsCountEveryPlan) {
  auto rec = render({{"m-fog", "s1", 0, 0, 4, 2, {1, 2, 3}}, {"pic", "s2", 10, 0, 2, 2, {10, 0, 0}, false}});
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->TotalPx, 12u);
  EXPECT_EQ(rec->TotalChanged, 8u * 6 + 4u * 10);
  ASSERT_EQ(rec->Candidates.size(), 1u);
  EXPECT_EQ(rec->Candidates[0].ChangedR, 24u);
  EXPECT_EQ(rec->Candidates[0].ChangedB, 8u);
  EXPECT_EQ(rec->Candidates[0].Pix, 8u);
}

TEST(RenderProof, ThrowingRowMakesThePartialRecord) {
  auto rec = render({{"m-fog", "s1", 0, 0, 8, 8}, {"m-web", "s2", 20, 0, 8, 8}}, 1, {}, 1);
  ASSERT_TRUE(rec);
  EXPECT_TRUE(rec->Partial);
  EXPECT_EQ(verdicts(*rec), "-m-fog@s1: " + std::string(kProofPartialReason) + " -m-web@s2: " +
                                std::string(kProofPartialReason) + " ");
}

TEST(RenderProof, RetainedShowcaseOverlap) {
  int demo = 0;
  const std::array<std::uint8_t, 3> same{5, 5, 5};
  Rect layer{"m-fog", "s1", 0, 0, 70, 3, same, true, 1, &demo, true};
  auto rec = render({layer, layer});
  ASSERT_TRUE(rec);
  // The first layer changed the pixels (not a candidate: overlapped), the second only kept them.
  ASSERT_EQ(rec->Drops.size(), 2u);
  EXPECT_EQ(rec->Drops[0].Reason, "another drawn plan overlaps its painted region");
  EXPECT_EQ(rec->Drops[1].Reason, "identical owned demo overlap retained lit pixels");
  EXPECT_TRUE(rec->Drops[1].RetainedDemoOverlap);
}

TEST(RenderProofConcurrency, OneAndSixteenWorkersGiveTheSameRecord) {
  const std::vector<Rect> plans = {{"m-fog", "s1", 0, 0, 40, 30, {3, 60, 90}},
                                   {"m-web", "s2", 30, 20, 30, 20, {100, 0, 7}},
                                   {"m-bats", "s3", 0, 40, 64, 8, {1, 1, 1}},
                                   {"pic", "s4", 50, 0, 10, 10, {9, 9, 9}, false}};
  auto one = render(plans, 1), sixteen = render(plans, 16);
  ASSERT_TRUE(one && sixteen);
  EXPECT_EQ(verdicts(*one), verdicts(*sixteen));
  EXPECT_EQ(one->TotalPx, sixteen->TotalPx);
  EXPECT_EQ(one->TotalChanged, sixteen->TotalChanged);
  ASSERT_EQ(one->Candidates.size(), sixteen->Candidates.size());
  for (std::size_t i = 0; i < one->Candidates.size(); ++i) {
    EXPECT_EQ(one->Candidates[i].ChangedG, sixteen->Candidates[i].ChangedG);
    EXPECT_EQ(one->Candidates[i].Pix, sixteen->Candidates[i].Pix);
  }
}

TEST(RenderProof, ArmingSequencesAndTombstones) {
  ShowAudioProof p(family);
  p.set(false);  // never armed: one tombstone with sequence 1
  auto t = p.latest();
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->Tombstone);
  EXPECT_EQ(t->Seq, 1u);
  p.set(false);
  EXPECT_EQ(p.latest(), t);

  const auto g = p.gen();
  p.set(true);
  p.set(true);
  EXPECT_EQ(p.gen(), g + 1);
  Frame f = newFrame(8, 8);
  const auto noted = p.seq();
  auto st = p.begin(nullptr, 0, 1, f, 0, 1);
  p.finish(std::move(st), f);
  EXPECT_EQ(p.latest()->Seq, noted + 1);
  EXPECT_FALSE(p.latest()->Tombstone);

  // Re-arming while a render runs discards its record.
  st = p.begin(nullptr, 0, 1, f, 0, 1);
  p.set(false);
  const auto tomb = p.latest();
  p.set(true);
  p.finish(std::move(st), f);
  EXPECT_EQ(p.latest(), tomb);

  p.set(true, /*exportRenderer=*/true);
  EXPECT_FALSE(p.armed());
  EXPECT_FALSE(p.begin(nullptr, 0, 1, f, 0, 1));
}

}  // namespace
}  // namespace lw
