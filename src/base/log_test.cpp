#include "base/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>

#include "base/redact.h"
#include "base/task.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Log : public ::testing::Test {
 protected:
  void SetUp() override {
    resetLogForTesting();
    setLogClockForTesting(&clock);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::path(::testing::TempDir()) / (std::string("lw_log_") + info->test_suite_name() + "_" + info->name());
    fs::remove_all(dir);
  }
  void TearDown() override {
    waitCrashReportForTesting(10s);
    resetLogForTesting();
    setLogClockForTesting(nullptr);
    setRedactHomeForTesting(std::nullopt);
    fs::remove_all(dir);
  }

  fs::path logPath() const { return dir / kLogFileName; }

  static std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The file's lines without their CR LF; fails when a line is not whole.
  std::vector<std::string> fileLines() const {
    std::string text = readFile(logPath());
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) {
        ADD_FAILURE() << "unterminated line: " << text.substr(at);
        break;
      }
      out.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return out;
  }

  // The lines without their time stamps.
  std::vector<std::string> fileBodies() const {
    std::vector<std::string> out;
    for (const std::string& l : fileLines()) out.push_back(l.substr(13));
    return out;
  }

  // 2025-10-31 18:05:09.042 (the fake clock reads its wall time as UTC).
  FakeClock clock{std::chrono::sys_days{std::chrono::year(2025) / 10 / 31} + 18h + 5min + 9s + 42ms};
  fs::path dir;
};

TEST_F(Log, LinesCarryStampAndCRLF) {
  openLog(dir.string());
  EXPECT_EQ(logFilePath(), logPath().string());
  logf("%s", runBanner("Lumaweave - Built by Corvana", "0.98.340-experimental1", dateTimeText(clock.localNow())));
  clock.advance(1234ms);
  logf("starting");
  logf("100%");  // the message is a format even without values
  logf("q=%q n=%d", "a b", 7);
  const std::vector<std::string> want = {
      "18:05:09.042 ===== RUN Lumaweave - Built by Corvana 0.98.340-experimental1 started 2025-10-31 18:05:09 =====",
      "18:05:10.276 starting",
      "18:05:10.276 100%!(NOVERB)",
      "18:05:10.276 q=\"a b\" n=7",
  };
  EXPECT_EQ(fileLines(), want);
  EXPECT_EQ(drainLogPane(), want);
  EXPECT_TRUE(drainLogPane().empty());
}

TEST_F(Log, IdenticalPanicsFold) {
  openLog(dir.string());
  for (int i = 0; i < 5; ++i) logf("PANIC in ui task: %v", Error("boom"));
  logf("other");
  logf("PANIC in ui task: %v", Error("a"));
  logf("PANIC in ui task: %v", Error("b"));
  logf("PANIC in ui task: %v", Error("b"));
  logf("x");
  logf("PANIC in ui task: %v", Error("b"));  // follows a plain line: written again
  for (int i = 0; i < 3; ++i) logf("%s", "PANIC via an argument");
  for (int i = 0; i < 3; ++i) logf("PANIC at the end");  // a run may end inside a series
  const std::vector<std::string> want = {
      "PANIC in ui task: boom",
      "(the PANIC above repeated 4 more times)",
      "other",
      "PANIC in ui task: a",
      "PANIC in ui task: b",
      "(the PANIC above repeated 1 more times)",
      "x",
      "PANIC in ui task: b",
      "PANIC via an argument",
      "PANIC via an argument",
      "PANIC via an argument",
      "PANIC at the end",
  };
  EXPECT_EQ(fileBodies(), want);
  std::vector<std::string> pane;
  for (const std::string& l : drainLogPane()) pane.push_back(l.substr(13));
  EXPECT_EQ(pane, want);
}

TEST_F(Log, FullPaneDropsOnlyFromThePane) {
  openLog(dir.string());
  for (int i = 0; i < 513; ++i) logf("line %d", i);
  std::vector<std::string> pane = drainLogPane();
  ASSERT_EQ(pane.size(), kLogPaneCapacity);
  EXPECT_TRUE(pane.back().ends_with(" line 511"));
  logf("after drain");
  pane = drainLogPane();
  ASSERT_EQ(pane.size(), 1u);
  EXPECT_TRUE(pane[0].ends_with(" after drain"));
  std::vector<std::string> bodies = fileBodies();
  ASSERT_EQ(bodies.size(), 514u);
  EXPECT_EQ(bodies[512], "line 512");
}

TEST_F(Log, LargeLogMovesToPrevAtOpen) {
  struct Case {
    std::uintmax_t size;
    bool rotates;
  };
  for (Case c : {Case{kLogRotateBytes + 1, true}, Case{kLogRotateBytes, false}}) {
    SCOPED_TRACE(c.size);
    resetLogForTesting();
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path prev = logPath();
    prev += ".prev";
    std::ofstream(prev, std::ios::binary) << "older";
    std::ofstream(logPath(), std::ios::binary) << std::string(c.size, 'a');
    openLog(dir.string());
    logf("fresh");
    if (c.rotates) {
      EXPECT_EQ(fs::file_size(prev), c.size);
      EXPECT_EQ(fileBodies(), std::vector<std::string>{"fresh"});
    } else {
      EXPECT_EQ(readFile(prev), "older");
      EXPECT_EQ(fs::file_size(logPath()), c.size + 13 + 5 + 2);
    }
  }
}

TEST_F(Log, WithoutAFileOnlyThePaneGetsLines) {
  logf("before open");
  // A file where the folder should be: the log cannot open.
  fs::create_directories(dir.parent_path());
  std::ofstream(dir, std::ios::binary) << "x";
  openLog(dir.string());
  logf("after failed open");
  std::vector<std::string> pane = drainLogPane();
  ASSERT_EQ(pane.size(), 2u);
  EXPECT_TRUE(pane[1].ends_with("after failed open"));
  fs::remove(dir);
}

TEST_F(Log, SecretsAreScrubbedButHomeStays) {
  setRedactHomeForTesting("/home/ann");
  openLog(dir.string());
  logf("key %s saved to /home/ann/keys for ann, token=%s", "sk-abcdefghijklmnop1234", "0123abcd");
  const std::string want = "key [removed] saved to /home/ann/keys for ann, token=[removed]";
  EXPECT_EQ(fileBodies(), std::vector<std::string>{want});
  EXPECT_EQ(drainLogPane().at(0).substr(13), want);
}

TEST_F(Log, CrashReportsArePaced) {
  openLog(dir.string());
  std::atomic<int> calls{0};
  Signal entered, gate;
  auto settle = [&] { ASSERT_TRUE(waitCrashReportForTesting(10s)); };

  logf("PANIC before any hook");  // no hook: only logged
  setCrashReportHook([&] {
    if (++calls == 1) {
      entered.fire();
      gate.waitFor(10s);
    }
  });
  logf("%s", "PANIC via an argument");
  settle();
  EXPECT_EQ(calls.load(), 0);

  logf("PANIC one");  // starts the first report
  ASSERT_TRUE(entered.waitFor(10s));
  clock.advance(601s);
  logf("PANIC two");  // one is still in flight
  gate.fire();
  settle();
  EXPECT_EQ(calls.load(), 1);

  logf("PANIC two");  // a repeat still counts; 601 s after the first start
  settle();
  EXPECT_EQ(calls.load(), 2);
  clock.advance(600s);
  logf("PANIC two");  // exactly 600 s is not enough
  settle();
  EXPECT_EQ(calls.load(), 2);
  clock.advance(1ms);
  logf("PANIC two");
  settle();
  EXPECT_EQ(calls.load(), 3);

  pauseCrashReports(6h);
  clock.advance(601s);
  logf("PANIC paused");
  settle();
  EXPECT_EQ(calls.load(), 3);
  resumeCrashReports();
  logf("PANIC resumed");
  settle();
  EXPECT_EQ(calls.load(), 4);

  pauseCrashReports(1h);
  clock.advance(1h + 1ms);
  logf("PANIC after the pause");
  settle();
  EXPECT_EQ(calls.load(), 5);

  // A failing hook is logged and clears the in-flight flag.
  setCrashReportHook([&] {
    ++calls;
    throw std::runtime_error("send failed");
  });
  clock.advance(601s);
  logf("PANIC six");
  settle();
  clock.advance(601s);
  logf("PANIC seven");
  settle();
  EXPECT_EQ(calls.load(), 7);
  std::vector<std::string> bodies = fileBodies();
  EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "PANIC in crash report: send failed"), 2);
}

class LogConcurrency : public Log {};

TEST_F(LogConcurrency, ManyThreadsWriteWholeLinesAndFoldCounts) {
  constexpr int kThreads = 16, kLines = 200;
  openLog(dir.string());
  logf("%s", runBanner("p", "1", "now"));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        if (i % 4 == 0) logf("PANIC in worker: %v", Error("same"));
        else logf("worker %d line %d password=%s", t, i, "abcdefgh");
      }
    });
  }
  for (auto& th : threads) th.join();
  logf("done");

  const std::regex stamp(R"(^\d\d:\d\d:\d\d\.\d\d\d $)");
  const std::regex summary(R"(^\(the PANIC above repeated (\d+) more times\)$)");
  const std::regex worker(R"(^worker (\d+) line (\d+) password=\[removed\]$)");
  std::vector<std::string> lines = fileLines();
  int panics = 0;
  std::set<std::pair<int, int>> seen;
  std::string prevBody;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& l = lines[k];
    ASSERT_GE(l.size(), 13u) << l;
    ASSERT_TRUE(std::regex_match(l.substr(0, 13), stamp)) << l;
    ASSERT_EQ(l.find_first_of("\r\n"), std::string::npos) << l;
    std::string body = l.substr(13);
    std::smatch m;
    if (k == 0) {
      EXPECT_EQ(body, runBanner("p", "1", "now"));
    } else if (body == "PANIC in worker: same") {
      ++panics;
    } else if (std::regex_match(body, m, summary)) {
      EXPECT_EQ(prevBody, "PANIC in worker: same") << "a summary follows its PANIC line";
      panics += std::stoi(m[1]);
    } else if (std::regex_match(body, m, worker)) {
      EXPECT_TRUE(seen.insert({std::stoi(m[1]), std::stoi(m[2])}).second) << body;
    } else {
      EXPECT_EQ(body, "done");
      EXPECT_EQ(k, lines.size() - 1);
    }
    prevBody = body;
  }
  EXPECT_EQ(panics, kThreads * kLines / 4);
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines * 3 / 4));
  EXPECT_EQ(drainLogPane().size(), kLogPaneCapacity);
}

}  // namespace
}  // namespace lw
