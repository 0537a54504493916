#include "ui/control_window.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/headless_window_system.h"
#include "platform/ui_watchdog.h"
#include "testing/log_capture.h"

namespace lw {
namespace {

// Closures sent from other threads run on the GUI thread in order; one that fails is logged and the
// queue goes on; the window keeps answering and closing it ends the loop.
TEST(ControlWindowConcurrency, UiQueueSurvivesAFailingTaskAndTheWindowCloses) {
  auto hs = new HeadlessWindowSystem();
  auto prev = setWindowSystem(std::unique_ptr<WindowSystem>(hs));
  testing::LogCapture cap;
  bool destroyed = false;
  ControlWindowOptions opt;
  opt.title = "Test";
  opt.windowed = true;
  opt.onDestroyed = [&] { destroyed = true; };
  auto w = buildControl(opt);
  ASSERT_TRUE(w);

  std::vector<int> order;
  const auto gui = std::this_thread::get_id();
  bool allOnGui = true;
  uiLastActivity.store(0);
  std::thread sender([&] {
    ui([&] { order.push_back(1); });
    ui([] { throw std::runtime_error("task broke"); });
    ui([&] {
      order.push_back(3);
      allOnGui = allOnGui && std::this_thread::get_id() == gui;
      requestCloseControl();
    });
  });
  EXPECT_EQ(hs->runLoop(), 0);
  sender.join();

  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  EXPECT_TRUE(allOnGui);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(controlWindow(), 0u);
  EXPECT_GT(uiLastActivity.load(), 0);  // every message stamps the watchdog's clock
  EXPECT_NE(cap.text().find("PANIC in ui task: task broke"), std::string::npos) << cap.text();
  setWindowSystem(std::move(prev));
}

}  // namespace
}  // namespace lw
