#include "ui/drop_choices.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/settings.h"
#include "render/player.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"
#include "ui/command_dispatch.h"
#include "ui/commands/settings_commands.h"
#include "ui/ui_services.h"
#include "ui/ui_test_support.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

// Each choice runs against its own settings file; the file on disk must hold exactly the record.
class DropChoices : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::freshUI(1.0);
    uiServices() = UiServices{};
    resetDropChoicesForTesting();
    resetCommandsForTesting();
    testing::takeLogLines();
  }
  void TearDown() override {
    uiServices() = UiServices{};
    resetCommandsForTesting();
  }
  void fresh(const std::function<void(nativeSettings&)>& start = {}) {
    dir = std::make_unique<testing::TempDir>();
    store = std::make_unique<SettingsStore>(dir->path());
    if (start) {
      nativeSettings s;
      start(s);
      store->replace(s);
    }
    uiServices().settings = store.get();
    testing::takeLogLines();
  }
  std::string fileText() const { return testing::readFile(store->path()); }
  std::unique_ptr<testing::TempDir> dir;
  std::unique_ptr<SettingsStore> store;
};

TEST_F(DropChoices, EverySettingsRowWritesItsKeyAndItsLine) {
  const struct Row {
    long long id;
    int item;
    std::function<bool(const nativeSettings&)> check;
    std::string line;  // "" when the row logs nothing
    std::function<void(nativeSettings&)> start;
  } rows[] = {
      {609, 2, [](auto& s) { return s.Season == "halloween"; },
       "Season: Halloween - effect pickers and show suggestions now favour it. Assigned effects keep running either "
       "way."},
      {609, 8, [](auto& s) { return s.SeasonGeneral; }, "All-season effects in christmas pickers: shown.",
       [](nativeSettings& s) { s.Season = "christmas"; }},
      {650, 15, [](auto& s) { return s.NightStart == "17:30"; }, ""},
      {651, 12, [](auto& s) { return s.NightStop == "02:00"; }, ""},
      {676, 3, [](auto& s) { return s.Detector == "det-b"; },
       "Detection AI model: Detector B. It downloads on the next setup press if it is not here yet."},
      {682, 7, [](auto& s) { return s.Masker == "mobile"; },
       "Mask maker: MobileSAMv2. MobileSAMv2 downloads on the next setup press if it is not here yet."},
      {683, -1, [](auto& s) { return s.Pick == 2; }, "Detection pickiness: Pickiness: strict (fewer, surer)."},
      {692, 8, [](auto& s) { return s.SchedMin == 1020; }, ""},
      {692, 0, [](auto& s) { return s.SchedMin == -1; }, ""},
      {693, 7, [](auto& s) { return s.ThemeMode == 2; }, ""},
      {694, 5, [](auto& s) { return s.CurfewMin == 1260; }, ""},
      {742, 2, [](auto& s) { return s.Skin == 2; }, "Skin: Neon (high contrast)."},
      {790, 3, [](auto& s) { return s.TimelapseSec == 300; }, "Timelapse: a frame every 5 minutes."},
      {808, 4, [](auto& s) { return s.PersonGate == 1; }, ""},
      {857, 2, [](auto& s) { return s.BeatSens == "hot"; }, "Beat sensitivity: Hot (catches most hits)."},
      {870, 4, [](auto& s) { return s.AIProvider == "local"; },
       "AI helper provider: the AI on this PC. Detection and calibration are unchanged."},
      {872, 0, [](auto& s) { return s.ORModel.empty(); }, "OpenRouter model: auto-pick the best working free model.",
       [](nativeSettings& s) { s.ORModel = "old"; }},
      {872, 4, [](auto& s) { return s.ORModel == "model-b"; }, "OpenRouter model: model-b (free)."},
      {885, 6, [](auto& s) { return s.DepthModel == "dav2"; },
       "Depth model: Depth Anything V2 Small. It downloads and self-tests on the next Detect or detection-setup press."},
      {1955, 2, [](auto& s) { return s.BedtimeMin == 1320 && s.BedtimeLast.empty(); }, "",
       [](nativeSettings& s) { s.BedtimeLast = "2026-10-31"; }},
      {2602, 5, [](auto& s) { return s.OutlineTheme == "christmas"; },
       "Auto outline theme: Christmas - the next Auto outline picks each object's look from it (your hand-picked "
       "looks are kept)."},
      {2604, 9, [](auto& s) { return s.OutlineFrames == 5; },
       "Auto outline frames: 5 (more frames = steadier outlines, a few seconds longer)."},
      {585, 1, [](auto& s) { return s.Indoor; },
       "Mode: INDOORS. Find objects looks for walls, ceiling, windows, doors, pictures, mirrors, mantles, vents, "
       "cabinets and screens. Scenes use calmer effects per object. Calibrate with the room lights off."},
  };
  int stops = 0, refreshes = 0;
  uiServices().choices.detectors = [] {
    return std::vector<std::pair<std::string, std::string>>{{"det-a", "Detector A"}, {"det-b", "Detector B"}};
  };
  uiServices().choices.orModelNames = [] { return std::vector<std::string>{"model-a", "model-b"}; };
  uiServices().choices.stopDetectionSidecar = [&] { ++stops; };
  uiServices().choices.localStatusRefresh = [&](bool force) { refreshes += force; };
  for (const Row& r : rows) {
    fresh(r.start);
    pickDrop(r.id, r.item);
    const nativeSettings now = store->get();
    EXPECT_TRUE(r.check(now)) << r.id << " item " << r.item;
    EXPECT_EQ(fileText(), *encodeSettings(now)) << r.id;
    const auto lines = testing::takeLogLines();
    if (r.line.empty()) {
      EXPECT_TRUE(lines.empty()) << r.id << ": " << (lines.empty() ? "" : lines[0]);
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{r.line}) << r.id;
    }
  }
  EXPECT_EQ(stops, 3);      // detector, mask maker, depth model
  EXPECT_EQ(refreshes, 2);  // detector, mask maker
}

TEST_F(DropChoices, RefusedItemsChangeNothing) {
  auto pl = newPlayer(std::make_shared<Project>(), {});
  uiServices().show.player = [pl] { return pl; };
  std::vector<int> studio;
  uiServices().choices.seasonIndices = [](int) { return std::vector<int>{4, 7}; };
  uiServices().choices.actions[596] = [&](int i) { studio.push_back(i); };
  const std::pair<long long, int> refused[] = {{524, 2}, {524, -1}, {596, 2}, {640, 5}, {652, -1}, {8866, -1},
                                               {731, 5}, {731, -1}, {857, 3}, {857, -1}, {609, 8}, {609, 9}};
  fresh([](nativeSettings& s) { s.Season = "all"; });
  const std::string before = fileText();
  for (const auto& [id, item] : refused) pickDrop(id, item);
  EXPECT_EQ(fileText(), before);
  EXPECT_TRUE(testing::takeLogLines().empty());
  const DropChoiceState& st = dropChoices();
  EXPECT_EQ(st.showPreset, -1);
  EXPECT_EQ(st.showTheme, -1);
  EXPECT_EQ(st.readyShow, -1);
  EXPECT_EQ(st.setupSnapshot, 0);
  EXPECT_TRUE(studio.empty());
  EXPECT_EQ(pl->P->playlist.loop_n, 0);

  // The same lists within range.
  pickDrop(524, 1);
  pickDrop(596, 0);
  pickDrop(8866, 3);
  pickDrop(731, 4);
  EXPECT_EQ(st.showPreset, 7);
  EXPECT_EQ(studio, std::vector<int>{4});
  EXPECT_EQ(st.setupSnapshot, 3);
  EXPECT_EQ(pl->P->playlist.loop_n, 5);
  EXPECT_EQ(testing::takeLogLines(), std::vector<std::string>{"Playlist loops: 5 then lights out."});
}

TEST_F(DropChoices, AbsentFeaturesSaySoAndPagePicksComeFirst) {
  fresh();
  pickDrop(632, 1);
  pickDrop(529, 0);
  EXPECT_EQ(testing::takeLogLines(), (std::vector<std::string>{"Timeline: not available in this build yet.",
                                                               "Camera choice: not available in this build yet."}));
  std::vector<int> cams;
  uiServices().choices.actions[529] = [&](int i) { cams.push_back(i); };
  uiServices().choices.pagePicks.push_back([](long long id, int) { return id == 742; });
  pickDrop(529, 2);
  pickDrop(742, 1);  // taken by the page: the skin stays
  EXPECT_EQ(cams, std::vector<int>{2});
  EXPECT_EQ(store->get().Skin, 0);
}

TEST_F(DropChoices, EachClickFlipsItsSwitchOnce) {
  fresh();
  registerSettingsCommands();
  bool kiosk = false;
  uiServices().choices.kioskOn = [&] { return kiosk; };
  uiServices().choices.kioskSet = [&](bool on) { kiosk = on; };
  int keeps = 0;
  uiServices().choices.keepTokenToggle = [&] { ++keeps; };
  onCommand(635);
  EXPECT_TRUE(kiosk);
  onCommand(635);
  EXPECT_FALSE(kiosk);
  onCommand(796);
  EXPECT_EQ(keeps, 1);

  testing::takeLogLines();
  onCommand(907);
  EXPECT_EQ(store->get().AIProvider, "openrouter");
  onCommand(907);
  EXPECT_EQ(store->get().AIProvider, "local");
  const auto lines = testing::takeLogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(lines.front().starts_with("OpenRouter free for everything it can cover: ON")) << lines.front();
  EXPECT_TRUE(lines.back().starts_with("OpenRouter free for everything: OFF")) << lines.back();
  // With a model picked by hand the switch reads off: a click turns it on with the automatic pick.
  store->update([](nativeSettings& s) {
    s.AIProvider = "openrouter";
    s.ORModel = "model-a";
  });
  onCommand(907);
  EXPECT_EQ(store->get().AIProvider, "openrouter");
  EXPECT_TRUE(store->get().ORModel.empty());
}

}  // namespace
}  // namespace lw
