#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
