#include "audio/showaudio/show_audio_delivery.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

using std::chrono::milliseconds;

const ShowAudioTime t0 = ShowAudioTime{} + std::chrono::hours(1);

showAudioReceipt frame(std::string epoch = "run-1") {
  showAudioReceipt r;
  r.Epoch = std::move(epoch);
  r.FX = {"m-fog"};
  r.SceneSeconds = 1;
  return r;
}

showAudioReceipt painted(std::uint64_t seq, ShowAudioTime at, std::string epoch = "run-1") {
  auto r = frame(std::move(epoch));
  r.Sequence = seq;
  r.PaintedAt = at;
  return r;
}

struct Presentation {
  showAudioPresentState st;
  showAudioMailbox mb;
  bool paint(ShowAudioTime now, bool projector = true, bool ok = true, bool calib = false) {
    return st.paintForOutput(mb, now, projector, ok, calib, 0, 0);
  }
};

TEST(ShowAudioDelivery, PaintWithin250msIsOfferedLaterIsWithdrawnWithAStop) {
  for (int ageMs : {0, 250, 251}) {
    Presentation p;
    p.st.compose(t0, p.mb, frame());
    const auto g = p.st.generation();
    (void)p.mb.take();  // the new epoch's stop
    const bool offered = p.paint(t0 + milliseconds(ageMs));
    auto d = p.mb.take();
    ASSERT_TRUE(d) << ageMs;
    if (ageMs <= 250) {
      EXPECT_TRUE(offered);
      EXPECT_FALSE(d->stop);
      EXPECT_EQ(d->generation, g);
      EXPECT_EQ(d->receipt.Sequence, 1u);
      EXPECT_EQ(d->receipt.PaintedAt, t0 + milliseconds(ageMs));
    } else {
      EXPECT_FALSE(offered);
      EXPECT_TRUE(d->stop);
      EXPECT_EQ(d->generation, g + 1);
      EXPECT_TRUE(p.st.composed().Receipt.Epoch.empty());
    }
  }
}

TEST(ShowAudioDelivery, UnusablePaintsWithdrawButPreviewPaintsAreIgnored) {
  Presentation p;
  p.st.compose(t0, p.mb, frame());
  (void)p.mb.take();
  EXPECT_FALSE(p.paint(t0, /*projector=*/false));
  EXPECT_FALSE(p.mb.take());
  EXPECT_EQ(p.st.composed().Receipt.Sequence, 1u);
  for (auto [ok, calib] : {std::pair{false, false}, std::pair{true, true}}) {
    Presentation q;
    q.st.compose(t0, q.mb, frame());
    EXPECT_FALSE(q.paint(t0, true, ok, calib));
    auto d = q.mb.take();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->stop);
  }
  // A showcase frame bound to another projector window.
  Presentation w;
  auto r = frame();
  r.Output = 7;
  r.OutputGeneration = 2;
  w.st.compose(t0, w.mb, r);
  EXPECT_FALSE(w.st.paintForOutput(w.mb, t0, true, true, false, 8, 2));
  w.st.compose(t0, w.mb, r);
  EXPECT_TRUE(w.st.paintForOutput(w.mb, t0, true, true, false, 7, 2));
}

TEST(ShowAudioDelivery, SecondPaintOfTheSameFrameIsRefusedWithoutInvalidating) {
  Presentation p;
  p.st.compose(t0, p.mb, frame());
  const auto g = p.st.generation();
  EXPECT_TRUE(p.paint(t0 + milliseconds(5)));
  EXPECT_FALSE(p.paint(t0 + milliseconds(10)));
  EXPECT_EQ(p.st.generation(), g);
  auto d = p.mb.take();
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->stop);
  p.st.compose(t0 + milliseconds(20), p.mb, frame());
  EXPECT_TRUE(p.paint(t0 + milliseconds(25)));
  EXPECT_EQ(p.mb.take()->receipt.Sequence, 2u);
}

TEST(ShowAudioDelivery, NewEpochStopsAtGPlusOneAndOffersAtGPlusTwo) {
  Presentation p;
  p.st.compose(t0, p.mb, frame("run-1"));
  const auto g = p.st.generation();
  p.st.compose(t0, p.mb, frame("run-2"));
  auto d = p.mb.take();
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->stop);
  EXPECT_EQ(d->generation, g + 1);
  EXPECT_EQ(p.st.generation(), g + 2);
  EXPECT_FALSE(p.mb.offer(g + 1, painted(1, t0, "run-2")));
  EXPECT_TRUE(p.paint(t0 + milliseconds(1)));
  EXPECT_EQ(p.mb.take()->generation, g + 2);
}

TEST(ShowAudioDelivery, DarkOrBlockedFramesInvalidate) {
  std::vector<showAudioReceipt> blocked(4, frame());
  blocked[0] = darkShowAudioReceipt();
  blocked[1].Paused = true;
  blocked[2].Export = true;
  blocked[3].Epoch.clear();
  for (const auto& r : blocked) {
    Presentation p;
    p.st.compose(t0, p.mb, frame());
    (void)p.mb.take();
    p.st.compose(t0, p.mb, r);
    auto d = p.mb.take();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->stop);
    EXPECT_FALSE(p.paint(t0));
  }
}

TEST(ShowAudioMailbox, LatestWinsAndRefusesStaleStamps) {
  showAudioMailbox mb;
  EXPECT_TRUE(mb.offer(3, painted(1, t0)));
  EXPECT_TRUE(mb.offer(3, painted(2, t0 + milliseconds(1))));
  auto d = mb.take();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->receipt.Sequence, 2u);
  EXPECT_FALSE(mb.take());
  EXPECT_FALSE(mb.offer(3, painted(2, t0 + milliseconds(2))));  // not above the last sequence
  EXPECT_FALSE(mb.offer(2, painted(9, t0 + milliseconds(2))));  // older generation
  EXPECT_FALSE(mb.offer(0, painted(9, t0)));
  EXPECT_FALSE(mb.offer(4, painted(0, t0)));
  EXPECT_FALSE(mb.offer(4, painted(1, ShowAudioTime{})));
  EXPECT_FALSE(mb.stop(2));
  EXPECT_FALSE(mb.stop(0));
  EXPECT_TRUE(mb.stop(3));
  EXPECT_FALSE(mb.offer(3, painted(5, t0)));  // stopped for its generation
  EXPECT_TRUE(mb.offer(4, painted(1, t0)));   // a stop then a higher offer: only the offer is delivered
  d = mb.take();
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->stop);
  EXPECT_EQ(d->generation, 4u);
  EXPECT_FALSE(mb.take());
}

TEST(ShowAudioReceiptGuard, AcceptsOnlyNewerPaintsAndStaysSilentAfterAStop) {
  showAudioReceiptGuard g;
  const showAudioSettings on{.Enabled = true, .Volume = 1};
  EXPECT_EQ(g.selectNow(on, t0).Reason, "no presented show receipt");
  EXPECT_TRUE(g.offer(2, painted(1, t0)));
  EXPECT_FALSE(g.selectNow(on, t0 + milliseconds(10)).Off);
  EXPECT_FALSE(g.offer(2, painted(2, t0)));                       // same paint time, higher sequence
  EXPECT_FALSE(g.offer(2, painted(2, t0 + milliseconds(1), "x")));  // another epoch, same generation
  EXPECT_FALSE(g.offer(3, painted(1, t0)));                       // same epoch must be painted later
  EXPECT_TRUE(g.offer(3, painted(1, t0 + milliseconds(1))));
  EXPECT_FALSE(g.offer(2, painted(5, t0 + milliseconds(9))));     // older generation

  EXPECT_TRUE(apply(showAudioDelivery{4, {}, true}, g));
  EXPECT_FALSE(g.valid());
  EXPECT_FALSE(apply(showAudioDelivery{4, painted(7, t0 + milliseconds(20)), false}, g));
  EXPECT_EQ(g.selectNow(on, t0).Reason, "no presented show receipt");
  EXPECT_FALSE(g.invalidate(3));
  EXPECT_TRUE(apply(showAudioDelivery{5, painted(1, t0 + milliseconds(20)), false}, g));
}

}  // namespace
}  // namespace lw
