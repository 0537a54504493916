// The keyboard through the real window system: a private X server, the SDL window and xdotool typing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/process.h"
#include "platform/window_system.h"
#include "testing/private_x.h"
#include "testing/temp_dir.h"
#include "ui/control_window.h"
#include "ui/keyboard.h"
#include "ui/page_registry.h"
#include "ui/ui_test_support.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "Lumaweave keys test";

TEST(KeyboardX, XChild) {
  const char* done = std::getenv("LW_KEYS_X_CHILD_DONE");
  if (!done || !*done) GTEST_SKIP() << "runs as the child of TypingThroughXdotool";
  auto ws = makeSdlWindowSystem();
  ASSERT_TRUE(ws) << ws.error().message();
  auto prev = setWindowSystem(std::move(*ws));
  testing::freshUI(1.0);
  uiSt().page = kPageTimeline;
  ControlWindowOptions opt;
  opt.title = kTitle;
  opt.windowed = true;
  ASSERT_TRUE(buildControl(opt));
  windowSystem().post([] {
    std::printf("READY\n");
    std::fflush(stdout);
  });
  const auto t0 = std::chrono::steady_clock::now();
  std::thread([done, t0] {
    while (!std::filesystem::exists(done) && std::chrono::steady_clock::now() - t0 < 30s) std::this_thread::sleep_for(20ms);
    requestCloseControl();
  }).detach();
  windowSystem().runLoop();
  std::printf("SHOW_START=[%s]\n", typedFields().showStart.c_str());
  std::fflush(stdout);
  setWindowSystem(std::move(prev));
}

TEST(KeyboardX, TypingThroughXdotool) {
  const std::string xdotool = findExecutable("xdotool");
  if (xdotool.empty()) GTEST_SKIP() << "xdotool missing";
  testing::PrivateX x;
  if (!x.start()) GTEST_SKIP() << "no private X server";
  testing::TempDir tmp;
  const std::string done = (tmp / "done").string();
  auto child = ChildProcess::start(
      {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=KeyboardX.XChild"},
      {"DISPLAY=" + x.display(), "LW_PLATFORM=", "LW_KEYS_X_CHILD_DONE=" + done, "ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(child);
  ASSERT_TRUE((*child)->readUntil([](const std::string& s) { return s.find("READY") != std::string::npos; }, 30s))
      << (*child)->output();
  auto run = [&](std::vector<std::string> args) {
    ProcessSpec q;
    q.argv = {xdotool};
    q.argv.insert(q.argv.end(), args.begin(), args.end());
    auto r = runProcess(q, 10s);
    return r ? r->out : std::string();
  };
  setenv("DISPLAY", x.display().c_str(), 1);  // xdotool reads it
  std::string win;
  for (int i = 0; i < 100 && win.empty(); ++i) {
    if (i) std::this_thread::sleep_for(100ms);
    win = run({"search", "--name", kTitle});
    win = win.substr(0, win.find('\n'));
  }
  ASSERT_FALSE(win.empty());
  run({"windowfocus", "--sync", win});
  run({"type", "--delay", "40", "21:305x"});
  std::this_thread::sleep_for(500ms);
  unsetenv("DISPLAY");
  testing::writeFile(done, "done");
  EXPECT_EQ((*child)->wait(30s), std::optional<int>(0)) << (*child)->output();
  EXPECT_NE((*child)->output().find("SHOW_START=[21:30]"), std::string::npos) << (*child)->output();
}

}  // namespace
}  // namespace lw
