#include "base/startup_shared.h"

#include <gtest/gtest.h>

#include <thread>

namespace lw {
namespace {

TEST(StartupShared, GateIsGivenBackOnEveryWayOut) {
  OneSlotGate gate;
  try {
    auto h = gate.tryEnter();
    ASSERT_TRUE(h);
    EXPECT_FALSE(gate.tryEnter());
    throw std::runtime_error("failure inside the holder");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(gate.held());
  auto a = gate.tryEnter();
  OneSlotGate::Hold moved = std::move(a);
  EXPECT_FALSE(a);
  EXPECT_TRUE(gate.held());
  moved = OneSlotGate::Hold();
  EXPECT_FALSE(gate.held());
}

TEST(StartupShared, StopSlotHoldsOneRequest) {
  StopSlot s;
  EXPECT_FALSE(s.tryTake());
  EXPECT_TRUE(s.tryPut());
  EXPECT_FALSE(s.tryPut());
  EXPECT_TRUE(s.tryTake());
  EXPECT_FALSE(s.tryTake());
}

TEST(StartupShared, FixedValues) {
  EXPECT_EQ(uiQueue().capacity(), 64u);
  EXPECT_EQ(uiQueue().policy(), QueueFull::Block);
  EXPECT_EQ(runStampNs(), runStampNs());
}

TEST(StartupSharedConcurrency, QueueAndGateWaits) {
  BoundedQueue<int> q(2, QueueFull::Block);
  EXPECT_TRUE(q.tryPush(1));
  q.push(2);
  EXPECT_FALSE(q.tryPush(3));
  // A deadline already passed gives up; a canceled put gives up with errCanceled.
  EXPECT_FALSE(q.pushUntil(3, realClock().now()).has_value());
  CancelSource cs;
  cs.cancel();
  auto r = q.pushUntil(3, realClock().now() + std::chrono::hours(1), cs.token());
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(errorIs(r.error(), errCanceled));
  // A plain push waits until a taker makes room.
  std::thread producer([&] { q.push(3); });
  while (q.size() < 2) std::this_thread::yield();
  EXPECT_EQ(q.tryPop(), 1);
  producer.join();
  EXPECT_EQ(q.drain(), (std::vector<int>{2, 3}));

  OneSlotGate gate;
  auto held = gate.tryEnter();
  CancelSource stop;
  std::thread waiter([&] { EXPECT_FALSE(gate.enter(stop.token())); });
  stop.cancel();
  waiter.join();
  std::thread second([&] { EXPECT_TRUE(gate.enter()); });
  held.release();
  second.join();
  EXPECT_FALSE(gate.held());
}

}  // namespace
}  // namespace lw
