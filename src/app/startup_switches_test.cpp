#include "app/startup_switches.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(StartupSwitches, EnvironmentValues) {
  const std::pair<const char*, bool> trace[] = {{nullptr, true}, {"", true}, {"0", false}, {"00", true},
                                               {"false", true}, {"1", true}, {" 0", true}};
  for (auto [v, on] : trace) EXPECT_EQ(uiTraceFromEnv(v), on) << (v ? v : "(unset)");
  const std::pair<const char*, bool> cam[] = {{nullptr, false}, {"", false}, {"1", true}, {"1 ", false},
                                             {"true", false}, {"01", false}};
  for (auto [v, on] : cam) EXPECT_EQ(fakeCameraFromEnv(v), on) << (v ? v : "(unset)");
}

}  // namespace
}  // namespace lw
