#include "base/task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "base/log.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

void waitForSleepers(const FakeClock& c, int n) {
  while (c.sleepers() != n) std::this_thread::yield();
}

class Tasks : public ::testing::Test {
 protected:
  void SetUp() override { resetLogForTesting(); }
  void TearDown() override {
    waitCrashReportForTesting(10s);
    resetLogForTesting();
  }
  static std::vector<std::string> paneBodies() {
    std::vector<std::string> out;
    for (const std::string& l : drainLogPane()) out.push_back(l.substr(13));
    return out;
  }
};

TEST_F(Tasks, GuardsCatchAndLogFailures) {
  std::atomic<int> reports{0};
  setCrashReportHook([&] { ++reports; });
  struct Case {
    std::function<void()> body;
    FailureLog style;
    bool ok;
    std::string line;
    int reportsAfter;
  };
  const Case cases[] = {
      {[] {}, FailureLog::Panic, true, "", 0},
      {[] { throw std::logic_error("bad state"); }, FailureLog::InternalError, false,
       "ERROR internal in worker: bad state", 0},
      {[] { throw std::runtime_error("index out of range"); }, FailureLog::Panic, false,
       "PANIC in worker: index out of range", 1},
      // Too soon after the last report for another one.
      {[] { throw 42; }, FailureLog::Panic, false, "PANIC in worker: unknown exception", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runGuarded("worker", c.body, c.style), c.ok);
    std::vector<std::string> want;
    if (!c.line.empty()) want.push_back(c.line);
    EXPECT_EQ(paneBodies(), want);
    ASSERT_TRUE(waitCrashReportForTesting(10s));
    EXPECT_EQ(reports.load(), c.reportsAfter) << c.line;
  }

  std::function<void()> closure = guarded("ui closure", [] { throw std::runtime_error("boom"); });
  closure();
  EXPECT_EQ(paneBodies(), std::vector<std::string>{"PANIC in ui closure: boom"});
}

TEST_F(Tasks, GoTaskRunsElsewhereAndFinishesAfterAFailure) {
  std::thread::id where;
  Task ok = goTask("quiet", [&] { where = std::this_thread::get_id(); });
  ASSERT_TRUE(ok.waitFor(10s));
  EXPECT_NE(where, std::this_thread::get_id());

  auto held = std::make_shared<int>(1);
  Task bad = goTask("loader", [held] { throw std::runtime_error("decode failed"); }, FailureLog::InternalError);
  std::weak_ptr<int> watch = held;
  held.reset();
  bad.wait();
  EXPECT_TRUE(bad.finished());
  EXPECT_TRUE(watch.expired()) << "the body's captures are released before the task reports done";
  EXPECT_EQ(paneBodies(), std::vector<std::string>{"ERROR internal in loader: decode failed"});
  EXPECT_TRUE(Task().waitFor(0s));  // no task: nothing to wait for
}

TEST(Signal, FiresOnceForEveryWaiter) {
  Signal s;
  std::vector<std::thread> threads;
  std::atomic<int> woke{0};
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] {
      s.wait();
      ++woke;
    });
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { s.fire(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(woke.load(), 8);
  EXPECT_TRUE(s.fired());
  EXPECT_TRUE(s.waitFor(0s));
}

TEST(Signal, TimeoutFollowsTheClock) {
  FakeClock clock;
  Signal fired, never;
  bool firedResult = false, neverResult = true;
  std::thread a([&] { firedResult = fired.waitFor(5s, clock); });
  std::thread b([&] { neverResult = never.waitFor(5s, clock); });
  waitForSleepers(clock, 2);
  clock.advance(4s);
  fired.fire();
  a.join();
  clock.advance(1s);
  b.join();
  EXPECT_TRUE(firedResult);
  EXPECT_FALSE(neverResult);
}

TEST(Cancel, TokenEndsASleepEarly) {
  FakeClock clock;
  CancelSource src;
  CancelToken tok = src.token();
  EXPECT_TRUE(tok.check().has_value());
  bool early = false;
  std::thread t([&] { early = tok.sleepFor(1h, clock); });
  waitForSleepers(clock, 1);
  src.cancel();
  t.join();
  EXPECT_TRUE(early);
  EXPECT_TRUE(tok.canceled());
  ASSERT_FALSE(tok.check().has_value());
  EXPECT_TRUE(errorIs(tok.check().error(), errCanceled));
  EXPECT_FALSE(CancelToken().canceled());
}

TEST(Cancel, ChildrenDeadlinesAndLinks) {
  FakeClock clock;
  CancelSource parent;
  CancelToken timed = parent.token().withDeadline(clock.now() + 2s, clock);
  CancelSource child = CancelSource::childOf(timed);
  CancelSource free = CancelSource::detached();
  int ran = 0;
  auto unlink = parent.token().afterCancel([&] { ++ran; });
  auto kept = parent.token().afterCancel([&] { ran += 10; });
  EXPECT_TRUE(unlink());   // removed before the cancel: never runs
  EXPECT_FALSE(unlink());  // already gone

  // The deadline ends the token and its child with their own error, and caps a sleep.
  bool early = false;
  std::thread t([&] { early = child.token().sleepFor(1h, clock); });
  waitForSleepers(clock, 1);
  clock.advance(2s);
  t.join();
  EXPECT_TRUE(early);
  ASSERT_FALSE(timed.check().has_value());
  EXPECT_TRUE(errorIs(timed.check().error(), errDeadlineExceeded));
  EXPECT_TRUE(child.token().canceled());
  EXPECT_FALSE(parent.token().canceled());

  parent.cancel();
  EXPECT_EQ(ran, 10);
  EXPECT_TRUE(errorIs(child.token().check().error(), errCanceled));
  EXPECT_FALSE(free.token().canceled());
  // A link made after the cancel runs at once; a token that can never end links to nothing.
  EXPECT_FALSE(parent.token().afterCancel([&] { ++ran; })());
  EXPECT_EQ(ran, 11);
  EXPECT_TRUE(CancelToken().afterCancel([&] { ++ran; })());
  EXPECT_EQ(ran, 11);
}

TEST(BoundedQueue, DropPolicies) {
  using Q = BoundedQueue<int>;
  struct Case {
    size_t cap;
    QueueFull full;
    std::vector<bool> accepted;
    std::vector<int> kept;
  };
  const Case cases[] = {
      {2, QueueFull::DropNewest, {true, true, false}, {1, 2}},
      {2, QueueFull::DropOldest, {true, true, false}, {2, 3}},
      {0, QueueFull::DropOldest, {false, false, false}, {}},
      {2, QueueFull::Block, {true, true, false}, {1, 2}},  // tryPush never waits
  };
  for (const Case& c : cases) {
    Q q(c.cap, c.full);
    std::vector<bool> accepted;
    for (int v : {1, 2, 3}) accepted.push_back(q.tryPush(v));
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(q.drain(), c.kept);
    EXPECT_EQ(q.size(), 0u);
    // push() on a drop policy never waits either, and a full queue under it still takes or drops.
    if (c.full != QueueFull::Block) {
      std::vector<bool> pushed;
      for (int v : {1, 2, 3}) pushed.push_back(q.push(v));
      EXPECT_EQ(pushed, c.accepted);
      EXPECT_EQ(q.drain(), c.kept);
    }
  }
}

TEST(BoundedQueue, PopWaitsForAnItemOrTheDeadline) {
  FakeClock clock;
  BoundedQueue<int> q(4);
  std::optional<int> got, timedOut = 0;
  std::thread a([&] { got = q.popUntil(clock.now() + 1s, clock); });
  waitForSleepers(clock, 1);
  q.tryPush(5);
  a.join();
  EXPECT_EQ(got, 5);
  std::thread b([&] { timedOut = q.popUntil(clock.now() + 1s, clock); });
  waitForSleepers(clock, 1);
  clock.advance(1s);
  b.join();
  EXPECT_EQ(timedOut, std::nullopt);
  EXPECT_EQ(q.tryPop(), std::nullopt);
}

}  // namespace
}  // namespace lw
