#include "platform/ui_watchdog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "platform/stack_trace.h"
#include "testing/log_capture.h"

namespace lw {
namespace {

constexpr std::int64_t kS = 1000000000;

TEST(Watchdog, ElapsedText) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0s"},
      {64 * kS + kS / 2, "1m4.5s"},
      {2 * 3600 * kS + 5 * kS, "2h0m5s"},
      {1500000, "1.5ms"},
      {2000, "2\xC2\xB5s"},
      {999, "999ns"},
      {15 * kS, "15s"},
      {kS + 1, "1.000000001s"},
  };
  for (auto [ns, want] : cases) EXPECT_EQ(formatElapsed(ns), want) << ns;
}

TEST(Watchdog, DumpIsLoggedInPiecesOf60000Bytes) {
  testing::LogCapture cap;
  logWatchdogDump(std::string(130000, 'd'));
  const std::string log = cap.text();
  EXPECT_EQ(testing::countOf(log, "WATCHDOG-DUMP "), 3);
  // Each piece ends its line: 60,000, 60,000 and 10,000 bytes.
  std::vector<std::size_t> sizes;
  for (std::size_t p = log.find("WATCHDOG-DUMP "); p != std::string::npos; p = log.find("WATCHDOG-DUMP ", p + 1)) {
    std::size_t start = p + 14;
    sizes.push_back(log.find_first_not_of('d', start) - start);
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{60000, 60000, 10000}));
}

// The "GUI thread": blocked in a system call until the pipe is written.
[[gnu::noinline]] void guiBlockedInRead(int fd) {
  char b;
  while (::read(fd, &b, 1) < 0) {
  }
}

TEST(Watchdog, OneReportPerHangNamingTheBlockedFunction) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread gui([&] {
    setThreadDumpName("gui");
    guiBlockedInRead(fds[0]);
  });

  testing::LogCapture cap;
  std::int64_t now = 1000 * kS;
  uiLastActivity.store(0);
  automationLastTick.store(0);
  WatchdogHooks hooks;
  hooks.nowNs = [&] { return now; };
  UiWatchdog wd(hooks);
  EXPECT_FALSE(wd.check());  // before the window's first message nothing is reported

  uiNote("nav click -> Show");
  uiLastActivity.store(now);  // the hang starts here
  std::vector<int> reportsAt;
  for (int t = 5; t <= 60; t += 5) {
    now = 1000 * kS + t * kS;
    if (wd.check()) reportsAt.push_back(t);
  }
  EXPECT_EQ(reportsAt, std::vector<int>{15});

  // The window answers; a check sees it; a second hang is reported again.
  now += 2 * kS;
  uiLastActivity.store(now);
  const std::int64_t secondStart = now;
  now += 3 * kS;
  EXPECT_FALSE(wd.check());
  automationLastTick.store(secondStart - 64 * kS - kS / 2);
  bool again = false;
  for (int i = 0; i < 3 && !again; ++i) {
    now += 5 * kS;
    again = wd.check();
  }
  EXPECT_TRUE(again);

  char b = 'x';
  ASSERT_EQ(::write(fds[1], &b, 1), 1);
  gui.join();
  ::close(fds[0]);
  ::close(fds[1]);

  const std::string log = cap.text();
  EXPECT_EQ(testing::countOf(log, "WATCHDOG: the window has been unresponsive"), 2);
  EXPECT_NE(log.find("WATCHDOG: the window has been unresponsive for 15 s. Last UI activity: nav click -> Show. "
                     "Last Automation tick: never."),
            std::string::npos)
      << log.substr(0, 400);
  EXPECT_NE(log.find("Last Automation tick: 1m17.5s ago."), std::string::npos);
  EXPECT_NE(log.find("\"gui\""), std::string::npos);
  EXPECT_NE(log.find("guiBlockedInRead"), std::string::npos);
  EXPECT_EQ(testing::countOf(log, "WATCHDOG: dump ends. After restarting, Send logs now includes this frozen run."), 2);
}

}  // namespace
}  // namespace lw
