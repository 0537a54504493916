#include "app/log_doctor.h"

#include <gtest/gtest.h>

#include "ai/ai_provider.h"
#include "base/log.h"
#include "base/redact.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

using testing::takeLogLines;
using testing::writeFile;

class ScriptedAI : public AIRouting {
 public:
  std::string provider = "openrouter";
  Status ready;
  Result<std::string> answer = std::string();
  int asked = 0;
  std::string system, user;

  std::string aiProvider() override { return provider; }
  Status aiProviderReady() override { return ready; }
  Result<std::string> aiText(const std::string& s, const std::string& u, bool asJSON) override {
    EXPECT_FALSE(asJSON);
    ++asked;
    system = s;
    user = u;
    return answer;
  }
};

class LogDoctor : public ::testing::Test {
 protected:
  void SetUp() override {
    resetLogForTesting();
    setRedactHomeForTesting("/nonexistent/home/dir");
  }
  void TearDown() override {
    resetLogForTesting();
    setRedactHomeForTesting(std::nullopt);
  }
  void run() {
    logDoctor(dir.path(), ai, [this](const std::string& t, const std::string& x) { shown.emplace_back(t, x); });
  }
  testing::TempDir dir;
  ScriptedAI ai;
  std::vector<std::pair<std::string, std::string>> shown;
};

TEST_F(LogDoctor, TailStartsAtALineAndFallsBackToPrev) {
  EXPECT_EQ(logTail(dir.path()), "");
  writeFile(dir / "lumaweave-native.log.prev", "  old run\n");
  EXPECT_EQ(logTail(dir.path()), "old run");
  writeFile(dir / "lumaweave-native.log", "");
  EXPECT_EQ(logTail(dir.path()), "old run") << "an empty log reads the previous one";
  std::string big;
  for (int i = 0; big.size() < 30'000; ++i) big += "line " + std::to_string(i) + " of the log\r\n";
  writeFile(dir / "lumaweave-native.log", big);
  const std::string t = logTail(dir.path());
  EXPECT_LE(t.size(), 14'000u);
  EXPECT_EQ(t.rfind("line ", 0), 0u);
  EXPECT_EQ(big.substr(big.size() - 2 - t.size(), t.size()), t);
  EXPECT_EQ(big[big.size() - 3 - t.size()], '\n');
}

TEST_F(LogDoctor, AsksAndLogsTheAnswer) {
  writeFile(dir / "lumaweave-native.log", "12:00:00.000 camera lost\r\n12:00:01.000 key sk-abcdefghijklmnopqrstuvwxyz012345\r\n");
  ai.answer = std::string("\n PROBLEM: the **camera** vanished.\n\n  TRY THIS FIRST: plug it in.  \n");
  run();
  EXPECT_EQ(ai.system, "You are the plain-language doctor for a projection-mapping app.");
  EXPECT_EQ(ai.user.rfind("Below is the recent log from a projection-mapping app", 0), 0u);
  EXPECT_NE(ai.user.find("\n\nLOG (oldest to newest):\n12:00:00.000 camera lost\r\n"), std::string::npos);
  EXPECT_EQ(ai.user.find("sk-abcdefghij"), std::string::npos) << "the log is redacted first";
  EXPECT_EQ(takeLogLines(), (std::vector<std::string>{"Log doctor: OpenRouter is reading the recent log...",
                                                      "Log doctor says:", "  PROBLEM: the camera vanished.",
                                                      "  TRY THIS FIRST: plug it in."}));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], std::pair(std::string("Log doctor"),
                                std::string("PROBLEM: the **camera** vanished.\n\n  TRY THIS FIRST: plug it in.")));
}

TEST_F(LogDoctor, StopsEarly) {
  struct Case {
    bool log;
    Status ready;
    Result<std::string> answer;
    std::string line;
    int asked;
  };
  for (Case& c : std::vector<Case>{
           {false, {}, std::string("x"),
            "Log doctor: the log is empty - nothing to read yet. Use the app a bit first, then ask again.", 0},
           {true, fail("no key saved"), std::string("x"), "ERROR the log doctor needs setup: no key saved", 0},
           {true, {}, fail("all models busy"), "ERROR all models busy", 1},
           {true, {}, std::string(" \n "),
            "Log doctor: the AI gave no answer (it may be busy - the app tries the next free model automatically, so "
            "run it again).",
            1},
       }) {
    writeFile(dir / "lumaweave-native.log", c.log ? "12:00:00.000 started\r\n" : "");
    ai.ready = c.ready;
    ai.answer = c.answer;
    ai.asked = 0;
    run();
    const auto lines = takeLogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.line);
    EXPECT_EQ(ai.asked, c.asked);
  }
  EXPECT_TRUE(shown.empty());
}

TEST(LogPane, FoldsRepeats) {
  logViewRepeat r;
  std::vector<std::string> pane;
  for (const char* l : {"12:00:00.000 camera lost", "12:00:01.500 camera lost", "12:00:02.000 camera lost"}) {
    pane = r.append(pane, l);
  }
  EXPECT_EQ(pane, (std::vector<std::string>{"12:00:00.000 camera lost [repeated 3 times; latest 12:00:02.000]"}));
  pane = r.append(pane, "12:00:03.000 other");
  pane = r.append(pane, "12:00:04.000 camera lost");
  EXPECT_EQ(pane.size(), 3u);
  pane = r.append(pane, "camera lost");
  EXPECT_EQ(pane.back(), "12:00:04.000 camera lost [repeated 2 times]");

  // Past 1500 lines the pane keeps its newest 1000, and folding goes on with the kept last line.
  logViewRepeat big;
  std::vector<std::string> many;
  for (int i = 0; i < 1501; ++i) many = big.append(many, "line " + std::to_string(i));
  ASSERT_EQ(many.size(), 1000u);
  EXPECT_EQ(many.front(), "line 501");
  many = big.append(many, "line 1500");
  EXPECT_EQ(many.back(), "line 1500 [repeated 2 times]");

  struct Case {
    std::string line, stamp, body;
  };
  for (const Case& c : std::vector<Case>{{"23:59:59.999 x", "23:59:59.999", "x"},
                                         {"24:00:00.000 x", "", "24:00:00.000 x"},
                                         {"12:60:00.000 x", "", "12:60:00.000 x"},
                                         {"12:00:00.000", "", "12:00:00.000"},
                                         {"12:00:00.000 ", "12:00:00.000", ""},
                                         {"12-00:00.000 x", "", "12-00:00.000 x"}}) {
    EXPECT_EQ(logViewBody(c.line), std::pair(c.stamp, c.body)) << c.line;
  }
}

TEST(LogPane, Wrapping) {
  EXPECT_EQ(wrapLogLine("abcdefghijklmnopqrstuvwxyz", 10),
            (std::vector<std::string>{"abcdefghij", "  klmnopqr", "  stuvwxyz"}));
  EXPECT_EQ(wrapLogLine("abcdefghijklmnopqrstuvwxyz", 3), wrapLogLine("abcdefghijklmnopqrstuvwxyz", 10));
  EXPECT_EQ(wrapLogLine("short", 10), (std::vector<std::string>{"short"}));
  // First piece: spaces at positions 9..5 count; later pieces: 7..4.
  EXPECT_EQ(wrapLogLine("abcde fghijklmnop", 10), (std::vector<std::string>{"abcde", "  fghijklm", "  nop"}));
  EXPECT_EQ(wrapLogLine("abcd efghijklmnop", 10), (std::vector<std::string>{"abcd efghi", "  jklmnop"}));
  EXPECT_EQ(wrapLogLine("abcdefghij klmn opqrstu", 10), (std::vector<std::string>{"abcdefghij", "  klmn", "  opqrstu"}));
  EXPECT_EQ(wrapLogLine("abcdefghij klm opqrstu", 10), (std::vector<std::string>{"abcdefghij", "  klm opqr", "  stu"}));
  for (const auto& piece : wrapLogLine(std::string(200, 'x') + " y z", 17)) EXPECT_LE(piece.size(), 17u);

  auto [pieces, src] = wrapLogLines({"abcdefghijklmnopqrstuvwxyz", "ok"}, 10);
  EXPECT_EQ(pieces.size(), 4u);
  EXPECT_EQ(src, (std::vector<int>{0, 0, 0, 1}));

  EXPECT_EQ(logCharsPerLine(100, 0), 100);
  EXPECT_EQ(logCharsPerLine(300, 20), 20);
  EXPECT_EQ(logCharsPerLine(1000, 8), 125);
}

}  // namespace
}  // namespace lw
