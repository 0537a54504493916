#include "ui/command_dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "camera/camera_command.h"
#include "project/project.h"
#include "render/player.h"
#include "testing/log_capture.h"
#include "ui/ui_services.h"

namespace lw {
namespace {

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    resetCommandsForTesting();
    uiServices() = UiServices{};
    for (int pos : {1, 3, 5, 24, 70}) {
      registerPageCommand(pos, [this, pos](long long id) {
        asked.push_back(pos);
        return claims.count({pos, id}) > 0;
      });
    }
    uiServices().calibration.pauseResumeCurrent = [this] { asked.push_back(27650); };
    uiServices().calibration.stopAllCalibrations = [this] { asked.push_back(2610); };
  }
  void TearDown() override {
    resetCommandsForTesting();
    uiServices() = UiServices{};
  }
  std::vector<int> asked;
  std::set<std::pair<int, long long>> claims;
};

TEST_F(Dispatch, ChainOrderAndReservedIds) {
  claims = {{3, 42}, {5, 42}, {5, 27650}, {70, 77}};
  const struct {
    long long id;
    std::vector<int> asked;
  } cases[] = {
      {42, {1, 3}},                   // the earlier function wins
      {27650, {1, 3, 27650}},         // reserved ids come before chain position 5
      {2610, {1, 3, 2610}},
      {77, {1, 3, 5, 24, 70}},
      {5555, {1, 3, 5, 24, 70}},      // nobody: ignored silently
  };
  for (const auto& c : cases) {
    asked.clear();
    onCommand(c.id);
    EXPECT_EQ(asked, c.asked) << c.id;
  }
}

TEST_F(Dispatch, RepairRefusesEveryIdAndEmptySlotsSpeak) {
  testing::LogCapture cap;
  uiServices().system.updateFixBusy = [] { return true; };
  for (long long id : {27650, 2610, 1404, 42}) onCommand(id);
  EXPECT_TRUE(asked.empty());
  std::string log = cap.text();
  std::size_t n = 0;
  for (std::size_t at = log.find(kRepairWaitMsg); at != std::string::npos; at = log.find(kRepairWaitMsg, at + 1)) ++n;
  EXPECT_EQ(n, 4u) << log;

  uiServices().system.updateFixBusy = [] { return false; };
  registerCommand(119, "Check update");
  uiServices().calibration.recoverArchivedSetup = nullptr;
  onCommand(119);
  onCommand(2611);
  log = cap.text();
  EXPECT_NE(log.find("Check update: not available in this build yet."), std::string::npos) << log;
  EXPECT_NE(log.find("Recover previous setup: not available in this build yet."), std::string::npos) << log;
}

TEST_F(Dispatch, RenderLockFlipsAndResetsTheAdaptiveCounters) {
  const std::string dir = testing::makeTempDir("lwdispatch");
  std::shared_ptr<Player> pl = newPlayer(std::make_shared<Project>(), std::filesystem::path(dir) / "content");
  uiServices().show.player = [pl] { return pl; };
  {
    std::lock_guard lock(pl->mu);
    pl->stepIdx = 3;
    pl->slow = pl->fast = 7;
  }
  testing::LogCapture cap;
  onCommand(1404);
  {
    std::lock_guard lock(pl->mu);
    EXPECT_TRUE(pl->Fixed);
    EXPECT_EQ(pl->stepIdx, 0);
    EXPECT_EQ(pl->slow + pl->fast, 0);
  }
  onCommand(1404);
  const std::string log = cap.text();
  const auto on = log.find("Render 100% lock: true (this session).");
  const auto off = log.find("Render 100% lock: false (this session).");
  ASSERT_NE(on, std::string::npos) << log;
  ASSERT_NE(off, std::string::npos) << log;
  EXPECT_LT(on, off);
}

TEST(CameraQueue, ANewerCommandSupersedesOneStillWaiting) {
  std::atomic<bool> release{false};
  std::vector<int> ran;
  std::mutex mu;
  auto record = [&](int n) {
    std::lock_guard g(mu);
    ran.push_back(n);
  };
  Task busy = queueCameraCommand([&] {
    record(1);
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  while (true) {  // the first command holds the slot
    std::lock_guard g(mu);
    if (!ran.empty()) break;
  }
  Task older = queueCameraCommand([&] { record(2); });
  Task newer = queueCameraCommand([&] { record(3); });
  release = true;
  ASSERT_TRUE(busy.waitFor(std::chrono::seconds(5)));
  ASSERT_TRUE(older.waitFor(std::chrono::seconds(5)));
  ASSERT_TRUE(newer.waitFor(std::chrono::seconds(5)));
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));

  // Stopping all calibrations drops a command that still waits for the slot.
  ran.clear();
  release = false;
  Task hold = queueCameraCommand([&] {
    record(4);
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  while (true) {
    std::lock_guard g(mu);
    if (!ran.empty()) break;
  }
  Task stopped = queueCameraCommand([&] { record(5); });
  cameraCommandStopAll();
  release = true;
  ASSERT_TRUE(hold.waitFor(std::chrono::seconds(5)));
  ASSERT_TRUE(stopped.waitFor(std::chrono::seconds(5)));
  EXPECT_EQ(ran, (std::vector<int>{4}));
}

}  // namespace
}  // namespace lw
