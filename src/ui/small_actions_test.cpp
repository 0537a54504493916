#include "ui/small_actions.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "base/settings.h"
#include "base/task.h"
#include "platform/headless_window_system.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"
#include "ui/command_dispatch.h"
#include "ui/commands/frame_commands.h"
#include "ui/commands/settings_commands.h"
#include "ui/layout.h"
#include "ui/control_window.h"
#include "ui/navigation.h"
#include "ui/page_registry.h"
#include "ui/ui_services.h"
#include "ui/ui_test_support.h"

namespace lw {
namespace {

class SmallActions : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::freshUI(1.0);
    uiServices() = UiServices{};
    resetSmallActionsForTesting();
    resetCommandsForTesting();
    uiServices().settings = &store;
    testing::takeLogLines();
  }
  void TearDown() override {
    uiServices() = UiServices{};
    resetCommandsForTesting();
  }
  testing::TempDir dir;
  SettingsStore store{dir.path()};
};

TEST_F(SmallActions, FavouritesToggleAndADoubledIdLosesBothCopies) {
  toggleFav("m-ember");
  toggleFav("m-fog");
  EXPECT_EQ(store.get().Favs, (std::vector<std::string>{"m-ember", "m-fog"}));
  toggleFav("m-ember");
  EXPECT_EQ(store.get().Favs, std::vector<std::string>{"m-fog"});
  store.update([](nativeSettings& s) { s.Favs = {"a", "b", "a"}; });
  toggleFav("a");
  EXPECT_EQ(store.get().Favs, std::vector<std::string>{"b"});
}

TEST_F(SmallActions, ValuesOutsideTheTablesShowTheirDefaults) {
  const struct {
    int minutes, time, curfew;
  } cases[] = {{1230, 3, 0}, {600, 3, 0}, {-1, 0, 0}, {1320, 6, 2}, {1380, 3, 3}, {0, 3, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(autoTimeSel(c.minutes), c.time) << c.minutes;
    EXPECT_EQ(autoCurfewSel(c.minutes), c.curfew) << c.minutes;
  }
  EXPECT_EQ(autoTimeItems()[static_cast<std::size_t>(autoTimeSel(1230))], "At 7 PM");
  EXPECT_EQ(autoCurfewItems()[static_cast<std::size_t>(autoCurfewSel(600))], "No curfew");
}

TEST_F(SmallActions, CopyLogPutsTheLastFourHundredLinesWithCrlf) {
  auto hs = new HeadlessWindowSystem();
  auto prev = setWindowSystem(std::unique_ptr<WindowSystem>(hs));
  copyLog();
  EXPECT_EQ(testing::takeLogLines(), std::vector<std::string>{"Nothing in the log yet."});
  for (const int n : {450, 3}) {
    uiSt().logLines.clear();
    for (int i = 0; i < n; ++i) uiSt().logLines.push_back("line " + std::to_string(i));
    copyLog();
    const int first = n > 400 ? n - 400 : 0, want = n - first;
    const std::string clip = hs->clipboardText();
    EXPECT_TRUE(clip.starts_with("line " + std::to_string(first) + "\r\n")) << n;
    EXPECT_TRUE(clip.ends_with("line " + std::to_string(n - 1) + "\r\n")) << n;
    std::size_t crlf = 0;
    for (std::size_t at = 0; (at = clip.find("\r\n", at)) != std::string::npos; at += 2) ++crlf;
    EXPECT_EQ(crlf, static_cast<std::size_t>(want));
    EXPECT_EQ(testing::takeLogLines(),
              std::vector<std::string>{"Log copied to the clipboard (" + std::to_string(want) +
                                       " lines) - paste it anywhere."});
  }
  setWindowSystem(std::move(prev));
}

TEST_F(SmallActions, APhoneRemoteThatCannotStartIsSwitchedOffAndSaved) {
  store.update([](nativeSettings& s) { s.LanRemote = true; });
  uiServices().content.lanRemoteSet = [](bool on, std::string& err) {
    if (on) err = "port 8791 is taken";
    return std::vector<std::string>{};
  };
  lanApply();
  EXPECT_FALSE(store.get().LanRemote);
  EXPECT_EQ(testing::readFile(store.path()), *encodeSettings(store.get()));
  EXPECT_EQ(testing::takeLogLines(),
            std::vector<std::string>{"Phone remote: could not start (port 8791 is taken). It is off."});
  EXPECT_EQ(lanRemoteText(), "Starting...");
  uiServices().content.lanRemoteSet = [](bool, std::string&) { return std::vector<std::string>{}; };
  lanApply();
  EXPECT_TRUE(lanRemoteText().starts_with("The phone remote is running, but"));
  EXPECT_EQ(dlStatusOr(), "nothing running");
}

TEST_F(SmallActions, GetAllNewContentTwiceRunsOneCheck) {
  std::promise<void> entered, release;
  auto releaseFuture = release.get_future().share();
  std::atomic<int> runs{0};
  std::function<void(long long, long long)> progress;
  uiServices().content.setProgressHook = [&](std::function<void(long long, long long)> f) { progress = std::move(f); };
  uiServices().content.hwAutoRun = [&](const CancelToken&, const std::filesystem::path&) {
    ++runs;
    progress(1, 4);
    entered.set_value();
    releaseFuture.wait();
  };
  uiServices().choices.seasonContentOK = [](const std::string&) { return false; };
  Task first = goTask("first check", [] { getAllContent(); });
  entered.get_future().wait();
  {
    std::lock_guard g(uiSt().mu);
    EXPECT_EQ(uiSt().busy, "content sync");
    EXPECT_DOUBLE_EQ(uiSt().busyFrac, 0.25);
  }
  getAllContent();
  release.set_value();
  first.wait();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_FALSE(progress);  // the hook is removed when the check ends
  {
    std::lock_guard g(uiSt().mu);
    EXPECT_EQ(uiSt().busy, "");
  }
  const auto lines = testing::takeLogLines();
  EXPECT_TRUE(testing::logged(
      lines, "This collection is outside the selected season. Choose All to get Halloween feed content."));
  EXPECT_TRUE(testing::logged(
      lines, "Get all new content: a content check is already running - wait for it to finish."));
  EXPECT_TRUE(testing::logged(
      lines, "Get all new content: done - the content folder was re-read, new files are ready to use."));
}

TEST_F(SmallActions, SettingsCommandsCycleMoveAndHide) {
  registerSettingsCommands();
  for (int i = 0; i < 3; ++i) onCommand(24200);
  EXPECT_EQ(store.get().EffectQuality, 0);
  const auto q = testing::takeLogLines();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0], "Effect quality: High (balanced) — applies to Vesper Excitement, Zezi Effects and fluid physics "
                  "(water, lava, aquarium).");

  uiSt().page = kPageSettings;
  onCommand(891);
  EXPECT_EQ(uiSt().page, kPageSettings);
  onCommand(891);
  uiSt().page = 5;
  onCommand(891);
  EXPECT_EQ(uiSt().page, 0);
  EXPECT_TRUE(store.get().SimpleMode);

  // A wide window opened the log by itself: the first press hides it.
  uiSt().clientW = 1920;
  registerFrameCommands();
  onCommand(8874);
  EXPECT_FALSE(logOpenNow(uiSt(), 1920));
}

TEST_F(SmallActions, MakerDocumentsOpenOnlyListedWebAddresses) {
  registerSettingsCommands();
  uiServices().settingsActions.makerDocs = [] {
    return std::vector<std::string>{"/etc/passwd", "file:///etc/hosts"};
  };
  onCommand(1971);
  onCommand(1968);
  onCommand(1969);
  EXPECT_TRUE(testing::takeLogLines().empty());
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

// A content check reports its progress from its own task while the window reads the busy fields.
TEST(BusyFieldsConcurrency, AJobWritesWhileTheWindowReads) {
  testing::freshUI(1.0);
  uiServices() = UiServices{};
  resetSmallActionsForTesting();
  std::function<void(long long, long long)> progress;
  uiServices().content.setProgressHook = [&](std::function<void(long long, long long)> f) { progress = std::move(f); };
  uiServices().content.beatLoopsAutoRun = [&](const CancelToken&, const std::filesystem::path&) {
    for (int i = 0; i <= 2000; ++i) progress(i, 2000);
  };
  Task job = goTask("content check", [] { getAllContent(); });
  double last = 0;
  while (!job.finished()) {
    std::lock_guard g(uiSt().mu);
    if (!uiSt().busy.empty()) last = uiSt().busyFrac;
  }
  EXPECT_GE(last, 0.0);
  std::lock_guard g(uiSt().mu);
  EXPECT_EQ(uiSt().busy, "");
  uiServices() = UiServices{};
}

}  // namespace
}  // namespace lw
