#include "calibration/scan/pattern_protocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "calibration/dots/calib_guard.h"
#include "calibration/scan/win_scan_io.h"

namespace lw {
namespace {

TEST(PatternProtocol, GainByte) {
  const struct {
    int pct;
    float v;
    int want;
  } cases[] = {{0, 255, 255}, {100, 255, 255}, {150, 255, 255}, {50, 255, 128}, {99, 255, 252},
               {-5, 10.4f, 10}, {1, 255, 3},  {50, 0, 0},        {100, 300, 255}};
  for (const auto& c : cases) EXPECT_EQ(int(gainByte(c.pct, c.v)), c.want) << c.pct << "% of " << c.v;
}

TEST(PatternProtocol, TokensEqualOnlyWhenEveryFieldIs) {
  PatternToken base;
  base.RunID = 7;
  base.Seq = 3;
  base.Kind = "dots";
  base.ProjW = 960;
  base.ProjH = 540;
  const std::function<void(PatternToken&)> changes[] = {
      [](PatternToken& t) { t.RunID++; },        [](PatternToken& t) { t.Seq++; },
      [](PatternToken& t) { t.Kind = "Dots"; },  [](PatternToken& t) { t.Axis = 1; },
      [](PatternToken& t) { t.Bit = -1; },       [](PatternToken& t) { t.Inverse = true; },
      [](PatternToken& t) { t.Xor = true; },     [](PatternToken& t) { t.Phase = 1e-9; },
      [](PatternToken& t) { t.Freq = 0.5; },     [](PatternToken& t) { t.ProjW = 961; },
      [](PatternToken& t) { t.ProjH = 541; },
  };
  EXPECT_EQ(base, PatternToken(base));
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    PatternToken t = base;
    changes[i](t);
    EXPECT_NE(t, base) << "field " << i;
  }
}

// An I/O on a fake clock whose projector paints the announced pattern on every poll from the paintAfter-th
// on (the first poll reads the base count); never when paintAfter is negative.
struct FakeRig {
  FakeClock clock;
  PresentStamp stamp;
  PatternToken committed;
  int polls = 0, paintAfter = 1;
  bool acks = true, simulated = false;
  std::vector<std::string> log;
  std::vector<scanDiag> diags;
  int settles = 0;

  scanIO io() {
    scanIO s;
    s.clock = &clock;
    s.simulated = simulated;
    s.Log = [this](const std::string& l) { log.push_back(l); };
    s.Sleep = [this](std::chrono::milliseconds ms) -> Status {
      clock.advance(ms);
      return {};
    };
    if (acks) {
      s.patternAck = [this] {
        if (paintAfter >= 0 && polls++ >= paintAfter && committed.RunID != 0) {
          stamp.tok = committed;
          ++stamp.count;
          stamp.at = clock.now();
          stamp.camSeq = 40;
        }
        return stamp;
      };
      s.showToken = [this](const PatternToken& t) { committed = t; };
      s.settleAE = [this]() -> Status {
        ++settles;
        return {};
      };
    }
    return s;
  }
  Result<bool> show(std::int64_t* seq, int attempts) {
    scanIO s = io();
    PatternToken t;
    t.Kind = "dots";
    polls = 0;
    return showPatternAcked(
        s, [] {}, 99, seq, std::chrono::milliseconds(300), attempts, [this](const scanDiag& d) { diags.push_back(d); },
        t, "Calibration: the projector did not paint pattern %d (%s) after %d attempts.");
  }
};

TEST(PatternProtocol, AwaitNeedsTheSameTokenAndAHigherCount) {
  FakeRig rig;
  rig.paintAfter = -1;
  PatternToken t;
  t.RunID = 5;
  t.Phase = 0.25;
  rig.stamp = {t, 4, rig.clock.now(), 9};
  scanIO io = rig.io();
  const std::chrono::milliseconds wait(100), settle(300);
  EXPECT_EQ(awaitPattern(io, 4, wait, settle, t)->outcome, "ack-timeout");  // count equal to the base
  EXPECT_EQ(awaitPattern(io, 3, wait, settle, t)->outcome, "ack+fresh");
  for (auto change : {+[](PatternToken& x) { x.Phase = 0.5; }, +[](PatternToken& x) { x.Inverse = true; }}) {
    PatternToken other = t;
    change(other);
    EXPECT_EQ(awaitPattern(io, 3, wait, settle, other)->outcome, "ack-timeout");
  }
  EXPECT_EQ(ackCount(io), 4u);
  scanIO bare;
  EXPECT_EQ(ackCount(bare), 0u);
}

TEST(PatternProtocol, ShowPatternAckedRecordsEveryAttempt) {
  {  // painted at once: one ack+fresh record, the counter advances, the settle runs
    FakeRig rig;
    std::int64_t seq = 4;
    ASSERT_TRUE(rig.show(&seq, 2).value_or(false));
    EXPECT_EQ(seq, 5);
    ASSERT_EQ(rig.diags.size(), 1u);
    EXPECT_EQ(rig.diags[0].Reason, "ack+fresh");
    EXPECT_EQ(rig.diags[0].Tok.RunID, 99);
    EXPECT_EQ(rig.diags[0].Tok.Seq, 4);
    EXPECT_EQ(rig.diags[0].CamSeqAtPaint, 40u);
    EXPECT_EQ(rig.settles, 1);
    EXPECT_TRUE(rig.log.empty());
  }
  {  // a presenter that never paints
    FakeRig rig;
    rig.paintAfter = -1;
    std::int64_t seq = 0;
    ASSERT_FALSE(rig.show(&seq, 2).value_or(true));
    EXPECT_EQ(seq, 0);
    ASSERT_EQ(rig.log.size(), 2u);
    EXPECT_EQ(rig.log[0], "Scan: pattern 0 (dots) was not painted within 1500 ms - re-presenting (attempt 2 of 2).");
    EXPECT_EQ(rig.log[1], "Calibration: the projector did not paint pattern 0 (dots) after 2 attempts.");
    ASSERT_EQ(rig.diags.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(rig.diags[std::size_t(i)].Reason, "ack-timeout");
      EXPECT_EQ(rig.diags[std::size_t(i)].Retries, i);
      EXPECT_GE(rig.diags[std::size_t(i)].AckWaitMs, 1500);
    }
  }
  {  // no attempt at all
    FakeRig rig;
    std::int64_t seq = 2;
    ASSERT_FALSE(rig.show(&seq, 0).value_or(true));
    EXPECT_EQ(rig.log, std::vector<std::string>{"Calibration: the projector did not paint pattern 2 (dots) after 0 attempts."});
    EXPECT_TRUE(rig.diags.empty());
  }
}

TEST(PatternProtocol, OnlyASimulatedIOSettlesWithoutAcknowledgement) {
  for (bool simulated : {true, false}) {
    FakeRig rig;
    rig.acks = false;
    rig.simulated = simulated;
    std::int64_t seq = 0;
    const auto start = rig.clock.now();
    ASSERT_EQ(rig.show(&seq, 2).value_or(!simulated), simulated);
    EXPECT_EQ(seq, simulated ? 1 : 0);
    ASSERT_EQ(rig.diags.size(), 1u);  // a real I/O without acknowledgement is not presented twice
    EXPECT_EQ(rig.diags[0].Reason, simulated ? "settle-fallback" : "no-ack");
    EXPECT_EQ(rig.clock.now() - start, simulated ? std::chrono::milliseconds(300) : std::chrono::milliseconds(0));
  }
}

struct PatternReset {
  PatternReset() { reset(); }
  ~PatternReset() { reset(); }
  static void reset() {
    std::lock_guard lk(showOutput().presMu);
    patternState().clearLocked();
    showOutput().presTok = {};
  }
};

TEST(PatternProtocol, TheAnnouncedTokenTravelsWithOneCommit) {
  PatternReset reset;
  scanIO io = winScanIO();
  PatternToken t;
  t.RunID = 11;
  t.Kind = "white";
  io.showToken(t);
  setPatternGain(60);
  io.White();
  setPatternGain(100);
  {
    std::lock_guard lk(showOutput().presMu);
    const PatternValue v = patternState().valueLocked();
    EXPECT_TRUE(v.on && v.white);
    EXPECT_EQ(v.gain, 60);
    EXPECT_EQ(v.tok, t);
  }
  EXPECT_TRUE(patternShown());
  io.Dots({{0.5, 0.5}}, 0.01);  // no announcement: the zero token, which is never stamped
  const std::uint64_t before = presentStamp().count;
  {
    std::lock_guard lk(showOutput().presMu);
    const PatternValue v = patternState().valueLocked();
    EXPECT_EQ(v.tok, PatternToken{});
    EXPECT_EQ(v.gain, 0);  // dots ignore the pattern gain
    stampPresent(v.tok, realClock().now());
  }
  EXPECT_EQ(presentStamp().count, before);
  stampPresent(t, realClock().now());
  EXPECT_EQ(presentStamp().count, before + 1);
  EXPECT_EQ(presentStamp().tok, t);
  patternState().clear();
  EXPECT_FALSE(patternShown());
}

TEST(PatternProtocol, FrameShift) {
  const gray32 a{{10, 20, 30, 40}, 2, 2}, b{{12, 20, 30, 44}, 2, 2}, wide{{1, 2, 3, 4}, 4, 1};
  EXPECT_EQ(frameShift(a, a, 1), 0);
  EXPECT_EQ(frameShift(a, b, 1), 1.5);
  EXPECT_EQ(frameShift(a, b, 3), 3);  // samples 0 and 3
  EXPECT_EQ(frameShift(a, wide, 1), 1e9);
  EXPECT_EQ(frameShift(a, b, 0), 1e9);
  EXPECT_EQ(frameShift(gray32{}, gray32{}, 1), 1e9);
}

// The render task draws the committed pattern and the projector stamps what it drew, while a second
// writer keeps committing without a token: no acknowledgement ever comes from the second writer's picture.
TEST(PatternProtocolConcurrency, AWriterWithoutATokenNeverEarnsAnAcknowledgement) {
  PatternReset reset;
  std::atomic<bool> done{false};
  std::atomic<int> falseAcks{0};
  std::thread projector([&] {
    Frame pres = newFrame(32, 18);
    while (!done.load()) {
      ShowOutput& out = showOutput();
      std::lock_guard lk(out.presMu);
      const auto tok = patternState().drawLocked(pres);
      out.presTok = tok.value_or(PatternToken{});
      if (out.presTok.RunID != 0) {
        if (pres.Pix[0] != 255) falseAcks.fetch_add(1);  // stamped, yet not the run's white field
        stampPresent(out.presTok, realClock().now());
      }
    }
  });
  std::thread intruder([&] {
    scanIO other = winScanIO();
    while (!done.load()) {
      other.Black();
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  scanIO io = winScanIO();
  io.settleAE = nullptr;  // no camera here: the settle is a short sleep
  io.stillWait = nullptr;
  std::int64_t seq = 0;
  int acked = 0;
  for (int i = 0; i < 30; ++i) {
    PatternToken t;
    t.Kind = "white";
    auto r = showPatternAcked(io, io.White, 1234, &seq, std::chrono::milliseconds(0), 2, {}, t, "failed %d %s %d");
    ASSERT_TRUE(r.has_value());
    acked += *r ? 1 : 0;
  }
  done.store(true);
  projector.join();
  intruder.join();
  EXPECT_EQ(falseAcks.load(), 0);
  EXPECT_GT(acked, 0);
  EXPECT_EQ(seq, acked);
}

}  // namespace
}  // namespace lw
