#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace lw {
namespace {

TEST(Process, ArgumentsReachTheProgramVerbatimWithoutAShell) {
  ProcessSpec spec;
  spec.argv = {"echo", "a; echo b", "$HOME", "*"};
  auto r = runProcess(spec, std::chrono::seconds(10));
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_TRUE(r->ok());
  EXPECT_EQ(r->out, "a; echo b $HOME *\n");
}

TEST(Process, PipesExitCodesAndStartFailures) {
  ProcessSpec cat;
  cat.argv = {"/bin/cat"};
  cat.stdinData = std::string(200000, 'z');  // more than a pipe buffer holds
  auto r = runProcess(cat, std::chrono::seconds(10));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out.size(), 200000u);

  ProcessSpec sh;
  sh.argv = {"/bin/sh", "-c", "echo oops >&2; exit 3"};
  r = runProcess(sh, std::chrono::seconds(10));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exitCode, 3);
  EXPECT_EQ(r->err, "oops\n");
  EXPECT_FALSE(r->ok());

  ProcessSpec missing;
  missing.argv = {"/nonexistent/tool"};
  EXPECT_FALSE(runProcess(missing, std::chrono::seconds(1)));
}

TEST(Process, TimeLimitKillsTheProcessGroup) {
  ProcessSpec spec;
  // The child's own child keeps the pipe open; the whole group must go.
  spec.argv = {"/bin/sh", "-c", "sleep 30 & sleep 30"};
  auto r = runProcess(spec, std::chrono::milliseconds(200));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->timedOut);
  EXPECT_FALSE(r->ok());
}

// A fed child gets what is written, its error output reaches the sink, and a child that stopped reading
// gives a write error instead of a SIGPIPE for this process.
TEST(Process, FedChildReadsItsInputAndReportsItsErrors) {
  std::mutex mu;
  std::string err;
  auto sink = [&](std::string_view b) {
    std::lock_guard lk(mu);
    err.append(b);
  };
  auto echo = FedProcess::start({"/bin/sh", "-c", "cat >&2; exit 4"}, sink);
  ASSERT_TRUE(echo);
  const std::string text = "frame bytes";
  auto n = (*echo)->writeSome(text.data(), text.size(), std::chrono::seconds(5));
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, text.size());
  EXPECT_TRUE((*echo)->closeInput());
  EXPECT_EQ((*echo)->wait(std::chrono::seconds(10)), 4);
  {
    std::lock_guard lk(mu);
    EXPECT_EQ(err, text);
  }

  auto gone = FedProcess::start({"/bin/sh", "-c", "exit 0"}, nullptr);
  ASSERT_TRUE(gone);
  EXPECT_EQ((*gone)->wait(std::chrono::seconds(10)), 0);
  const std::string big(1 << 20, 'x');
  Result<std::size_t> w = std::size_t{0};
  for (int i = 0; i < 8 && w; ++i) w = (*gone)->writeSome(big.data(), big.size(), std::chrono::seconds(5));
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().message(), "write: Broken pipe");

  auto stuck = FedProcess::start({"/bin/sh", "-c", "exec sleep 30"}, nullptr);
  ASSERT_TRUE(stuck);
  w = std::size_t{0};
  for (int i = 0; i < 8 && w; ++i) w = (*stuck)->writeSome(big.data(), big.size(), std::chrono::milliseconds(100));
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().message(), "write: no input taken for 100 ms");
  EXPECT_FALSE((*stuck)->wait(std::chrono::milliseconds(10)));
  (*stuck)->kill();
  EXPECT_EQ((*stuck)->wait(std::chrono::seconds(10)), -9);
}

TEST(Process, FindExecutableReturnsOnlyAbsolutePaths) {
  EXPECT_EQ(findExecutable("sh").front(), '/');
  EXPECT_EQ(findExecutable("/bin/sh"), "/bin/sh");
  EXPECT_EQ(findExecutable("./sh"), "");
  EXPECT_EQ(findExecutable("no-such-tool-here"), "");
  const char* old = std::getenv("PATH");
  std::string saved = old ? old : "";
  setenv("PATH", "bin:.", 1);  // relative entries are never searched
  EXPECT_EQ(findExecutable("sh"), "");
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace lw
