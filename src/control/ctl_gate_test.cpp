#include "control/ctl_gate.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(ControlGate, SecondControlRequestIsRefusedAtOnce) {
  auto first = admitControlRequest();
  ASSERT_TRUE(first.has_value());
  auto second = admitControlRequest();
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().message(), "not admitted: another control request is active");
  first->release();
  auto third = admitControlRequest();
  EXPECT_TRUE(third.has_value());
}

}  // namespace
}  // namespace lw
