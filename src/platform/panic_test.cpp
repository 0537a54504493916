#include "platform/panic.h"

#include <gtest/gtest.h>

#include "testing/log_capture.h"

namespace lw {
namespace {

struct WhereCase {
  const char* name;
  std::string trace;
  std::string want;
};

TEST(PanicWhere, SummarisesProgramFrames) {
  const std::string three =
      "goroutine 1 [running]:\n"
      "runtime/debug.Stack()\n"
      "\t/usr/lib/go/src/runtime/debug/stack.go:24 +0x5e\n"
      "main.a()\n"
      "\tC:/src/lw/a.go:275 +0x1f\n"
      "main.b()\n"
      "\tC:\\src\\lw\\b.go:3341 +0x2a\n"
      "main.c()\n"
      "\t/home/u/lw/c.cpp:90\n";
  std::string seven;
  for (int i = 1; i <= 7; ++i) seven += "f" + std::to_string(i) + "()\n\t/src/f" + std::to_string(i) + ".cpp:" +
                                        std::to_string(i) + " +0x1\n";
  const WhereCase cases[] = {
      {"three frames, runtime dropped, no offset kept whole", three, "a.go:275 < b.go:3341 < c.cpp:90"},
      {"seven frames keep five", seven, "f1.cpp:1 < f2.cpp:2 < f3.cpp:3 < f4.cpp:4 < f5.cpp:5"},
      {"no program frame", "runtime.main()\n\t/x/runtime/proc.go:250 +0x1\nmain()\n", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(panicWhere(c.trace), c.want) << c.name;
}

[[gnu::noinline]] void raiseHere() { panic("boom"); }

TEST(PanicGuards, WindowCallbackGuardLogsWhereAndAnswersZero) {
  testing::LogCapture cap;
  EXPECT_EQ(guardWindowCallback(15, []() -> long long { raiseHere(); return 1; }), 0);
  EXPECT_EQ(guardWindowCallback(15, [] { return 7LL; }), 7);
  const std::string log = cap.text();
  EXPECT_NE(log.find("PANIC in a window callback (message 15): boom"), std::string::npos) << log;
  // The frame summary starts at the raise site, in this file.
  EXPECT_NE(log.find("PANIC where: panic_test.cpp:"), std::string::npos) << log;
}

}  // namespace
}  // namespace lw
