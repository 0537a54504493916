#include "ui/control_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/startup_shared.h"

#include "platform/headless_window_system.h"
#include "platform/ui_watchdog.h"
#include "render/show_output.h"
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

class UiQueueConcurrency : public ::testing::Test {
 protected:
  void SetUp() override {
    prev = setWindowSystem(std::unique_ptr<WindowSystem>(new HeadlessWindowSystem()));
    while (uiQueue().tryPop()) {
    }
  }
  void TearDown() override {
    while (uiQueue().tryPop()) {
    }
    setWindowSystem(std::move(prev));
  }
  std::unique_ptr<WindowSystem> prev;
};

TEST_F(UiQueueConcurrency, TheSixtyFifthSenderWaitsAndAPanicDoesNotStopTheDrain) {
  testing::LogCapture cap;
  std::atomic<int> sent{0};
  std::vector<int> order;
  std::thread sender([&] {
    ui([&] { order.push_back(1); });
    ui([] { throw std::runtime_error("boom"); });
    ui([&] { order.push_back(3); });
    sent = 3;
    for (int i = 3; i < 65; ++i) {
      ui([] {});
      ++sent;
    }
  });
  for (int i = 0; i < 2000 && sent.load() < 64; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(sent.load(), 64);  // the queue holds 64; the 65th send waits for the drain
  drainUiQueue();
  sender.join();
  EXPECT_EQ(sent.load(), 65);
  drainUiQueue();
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  EXPECT_NE(cap.text().find("PANIC in ui task: boom"), std::string::npos) << cap.text();
}

TEST_F(UiQueueConcurrency, UiWaitTimeOutAndPanic) {
  std::atomic<bool> ran{false};
  bool waited = true;
  std::thread late([&] { waited = uiWait([&] { ran = true; }, std::chrono::milliseconds(30)); });
  late.join();
  EXPECT_FALSE(waited);
  drainUiQueue();
  EXPECT_FALSE(ran.load());  // after the time-out the function never runs

  std::atomic<bool> caught{false};
  std::thread panicky([&] {
    try {
      uiWait([] { throw std::runtime_error("inside"); });
    } catch (const std::runtime_error& e) {
      caught = std::string(e.what()) == "inside";
    }
  });
  for (int i = 0; i < 2000 && !caught.load(); ++i) {
    drainUiQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  panicky.join();
  EXPECT_TRUE(caught.load());
}

// Eight threads queue work and wait on it while the GUI thread lays the window out and paints it.
TEST_F(UiQueueConcurrency, SendersWhileTheWindowPaints) {
  auto* hs = static_cast<HeadlessWindowSystem*>(&windowSystem());
  ControlWindowOptions opt;
  opt.title = "Test";
  opt.windowed = true;
  auto w = buildControl(opt);
  ASSERT_TRUE(w);
  std::atomic<int> done{0}, ran{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < 8; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        if ((i + t) % 4 == 0) {
          uiWait([&] { ++ran; });
        } else {
          ui([&] { ++ran; });
        }
      }
      if (++done == 8) ui([] { requestCloseControl(); });
    });
  }
  // Another thread hands over frames and asks for repaints of the window and its preview, as the render
  // task does.
  ShowOutput& out = showOutput();
  const WindowId preview = out.prev.load();
  ASSERT_NE(preview, 0u);
  std::atomic<int> frames{0};
  std::thread painter([&] {
    while (done.load() < 8) {
      {
        std::lock_guard g(out.presMu);
        out.pres = newFrame(64, 36);
        out.pres->Pix[0] = static_cast<std::uint8_t>(++frames);
      }
      windowSystem().invalidate(preview);
      windowSystem().invalidate(*w);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(hs->runLoop(), 0);
  for (auto& s : senders) s.join();
  painter.join();
  EXPECT_EQ(ran.load(), 8 * 40);
  EXPECT_GT(frames.load(), 0);
  std::lock_guard g(out.presMu);
  out.pres.reset();
}

}  // namespace
}  // namespace lw
