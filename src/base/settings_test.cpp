#include "base/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "base/data_dir.h"
#include "base/log.h"
#include "base/protected_keys.h"
#include "base/secret_store.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void writeAll(const fs::path& p, std::string_view data) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << data;
}

// Log lines taken from the pane queue, without their time stamps.
std::vector<std::string> takeLog() {
  std::vector<std::string> out;
  for (const std::string& l : drainLogPane()) out.push_back(l.size() > 13 ? l.substr(13) : l);
  return out;
}

// Every key of the file set, with nested records, maps, HTML characters, non-ASCII text and the three
// states of the optional flags (component_auto_updates false, use_depth absent, label_scenes true).
nativeSettings fullSettings() {
  nativeSettings s;
  s.ComponentUpdates = false;
  s.ShowAudio = {true, false, true, 0.5, 0.7};
  s.WLED = {"aa:bb:cc:dd:ee:ff", "192.168.1.20:80", "ember", 128, 2, "fade", 0.25, 10,
            "{ \"ip\" : \"192.168.1.20\", \"preset\" : 3 }"};
  s.Monitor = "\\\\.\\DISPLAY2";
  s.MonitorID = "MON<1>&2";
  s.MonitorWH = {1920, 1080};
  s.MonitorPick = true;
  s.LastSetupFile = "/data/setups/setup-1.json";
  s.LastSetupProject = "/data/Haus.json";
  s.Project = "/data/Häuschen.json";
  s.LogSync = true;
  s.LogAsked = true;
  s.LogImages = false;
  s.LogImagesSet = true;
  s.LogImagesOK = true;
  s.Camera = "0: USB Kamera";
  s.CameraID = "usb-0001";
  camProfile p;
  p.CamRes = {1280, 720};
  p.K1 = -0.125;
  p.K2 = 0.01;
  p.KAspect = 1.7777777777777777;
  p.Seen = "2026-10-31T18:05:09Z";
  CamLensIntr lens;
  lens.Res = {1280, 720};
  lens.F = 1000.5;
  lens.Cx = 640.25;
  lens.Cy = 360.75;
  lens.K1 = -0.1;
  lens.RMS = 0.42;
  lens.FStd = 1.5;
  lens.Views = 12;
  lens.Tilted = 4;
  lens.Points = 480;
  lens.Board = "charuco 7x5 (scale-free)";
  lens.At = 1793470000;
  lens.CamID = "usb-0001";
  lens.CamName = "USB Kamera";
  p.Lens = lens;
  s.CamProfiles = {{"usb-0002", camProfile{}}, {"usb-0001", p}};
  s.CamRejectedID = {"usb-0003"};
  s.CamIDAliases = {{"old-id", "usb-0001"}};
  s.ShortcutAsked = true;
  s.InstallID = "0123456789abcdef";
  s.NoMonitor = true;
  s.ClassicFx = true;
  s.PhysGPUStartupV288 = true;
  s.PhysGPU = true;
  s.BeatSens = "hot";
  s.LocalAI = true;
  s.WanDir = "/opt/wan";
  s.CtlWindowed = true;
  s.NoAutoProj = true;
  s.NoWorkLight = true;
  s.LastScene = {{"/data/Haus.json", "scene-2"}};
  s.PackFx = true;
  s.Indoor = true;
  s.Favs = {"fire", "snow & ice"};
  s.BrowserFilters326 = {{"main", {"Halloween", true}}};
  s.Season = "halloween";
  s.HideHalloween = true;
  s.SeasonGeneral = true;
  s.Skin = 2;
  s.NightOn = true;
  s.NightStart = "18:00";
  s.NightStop = "23:30";
  s.ShortcutVer = "3.2.1";
  s.ShortcutExe = "/opt/lumaweave/lumaweave";
  s.FxRan = {{"fire", true}, {"aurora", true}};
  s.SourceDir = "/src";
  s.Detector = "yolo";
  s.Masker = "sam";
  s.Pick = 1;
  s.SchedOn = true;
  s.SchedMin = -1;
  s.SchedLast = "2026-10-30";
  s.ThemeMode = 3;
  s.CurfewMin = 1380;
  s.LanRemote = true;
  s.ClapTrigger = "burst";
  s.BedtimeMin = 1410;
  s.BedtimeLast = "2026-10-30";
  s.SafeMode = true;
  s.SimpleMode = true;
  s.WatchdogOff = true;
  s.BeamWatchOff = true;
  s.HalfResScan = true;
  s.GPUndistort = true;
  s.BrightCurve = {{0, 0.5}, {1080, 1}};
  s.StartLog = {1080, 1095};
  s.Sched2 = {{"Früh", 960, {true, false, false, false, false, false, true}, true}};
  s.TimelapseSec = 30;
  s.CtlTokenSaved = "dpapi:QUJD";
  s.SpookRampOff = true;
  s.LastVer = "3.2.1";
  s.TextBig = true;
  s.MotionScare = true;
  s.PersonGate = 2;
  s.ComfyAddr = "127.0.0.1:8188";
  s.ComfyProfile = "default";
  s.LLMHelperAddr = "127.0.0.1:9000";
  s.AIProvider = "openrouter";
  s.ORModel = "vision-small";
  s.ORLastTest = "OK <200>";
  s.DepthModel = "depth-small";
  s.OutlineTheme = "house";
  s.OutlineFrames = 5;
  s.LabelScenes = true;
  lmPrefs lm;
  lm.Active = {{"detect", "yolo"}, {"depth", "none"}};
  lm.Tests = {{"yolo", {true, "", 1793470000, 512, 1.25}}, {"sam", {false, "no GPU", 0, 0, 0}}};
  lm.RefineDefaultSet = true;
  lm.FirstRunDone = true;
  lm.InstalledOnly = true;
  lm.LastAuto = "2026-10-30 18:00 auto";
  lm.LastBake = "2026-10-30 18:05 bake";
  s.LocalModels = lm;
  s.LLMHelperKey = "helper-secret-value";
  s.Lat = 52.520008;
  s.Lon = 13.404954;
  s.PlaceName = "Berlin";
  s.EffectQuality = 2;
  s.BeatAdvance = true;
  s.GpuPresent = true;
  s.RoomEQMicID = "mic-1";
  s.RoomEQOutID = "out-1";
  return s;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("lw-settings-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setDataDirForTest(dir_);
    setSecretStoreForTest(newMemorySecretStore());
    resetLogForTesting();
  }
  void TearDown() override {
    resetLogForTesting();
    setSecretStoreForTest(nullptr);
    setDataDirForTest({});
    fs::remove_all(dir_);
  }
  fs::path file() const { return dir_ / "native-settings.json"; }
  fs::path bak() const { return dir_ / "native-settings.json.bak"; }
  fs::path corrupt() const { return dir_ / "native-settings.json.corrupt"; }

  fs::path dir_;
};

TEST_F(SettingsTest, FullRecordMatchesGoldenFile) {
  const std::string golden = readAll(fs::path(LW_SOURCE_DIR) / "src/base/testdata/native-settings-full.json");
  ASSERT_FALSE(golden.empty());
  SettingsStore store(dir_);
  store.replace(fullSettings());
  EXPECT_EQ(readAll(file()), golden);
  EXPECT_TRUE(takeLog().empty());

  // The secret went to the protected key store, not into the file.
  EXPECT_EQ(golden.find("helper-secret-value"), std::string::npos);
  EXPECT_EQ(dpapiLoadKey(settingsHelperKeyName), "helper-secret-value");

  // Reading it back gives the same record, and saving that gives the same bytes.
  SettingsStore again(dir_);
  nativeSettings back = again.load();
  nativeSettings want = fullSettings();
  want.WLED.Recovery = R"({"ip":"192.168.1.20","preset":3})";  // raw members are kept compacted
  EXPECT_EQ(back, want);
  again.save();
  EXPECT_EQ(readAll(file()), golden);
  EXPECT_EQ(readAll(bak()), golden);

  // Settings and their copies are private to the user.
  for (const fs::path& p : {file(), bak()}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << p;
  }
}

TEST_F(SettingsTest, EmptyObjectLoadsDefaults) {
  writeAll(file(), "{}");
  SettingsStore store(dir_);
  nativeSettings s = store.load();
  EXPECT_EQ(s, nativeSettings{});
  EXPECT_FALSE(s.ComponentUpdates.has_value());  // absent: counts as on
  EXPECT_FALSE(s.UseDepth.has_value());
  EXPECT_FALSE(s.LabelScenes.has_value());
  store.save();
  EXPECT_EQ(readAll(file()),
            R"({"show_audio":{"Enabled":false,"Muted":false,"DemoEnabled":false,"DemoVolume":0,"Volume":0},)"
            R"("wled":{"mac":"","last_ip":"","theme":"","brightness":0,"sync_mode":0,"sync_anim":"","sync_level":0,)"
            R"("preset_base":0},"monitor":"","monitor_id":"","monitor_wh":[0,0],"monitor_pick":false,"project":"",)"
            R"("log_sync":false,"log_asked":false,"log_images":false,"log_images_set":false,"camera":"",)"
            R"("shortcut_asked":false,"install_id":"","no_monitor":false,"classic_fx":false,"beat_sens":"",)"
            R"("use_depth":null,"local_ai":false,"wangp_dir":"","ctl_windowed":false,"no_auto_projector":false,)"
            R"("no_work_light":false,"indoor":false,"fav_effects":null,"skin":0,"night_on":false,"night_start":"",)"
            R"("night_stop":"","source_dir":"","detector":"","masker":"","pick":0,"sched_on":false,"sched_min":0,)"
            R"("sched_last":"","theme_mode":0,"curfew_min":0,"safe_mode":false,"motion_scare":false,"person_gate":0,)"
            R"("lat":0,"lon":0})");
  EXPECT_TRUE(takeLog().empty());
}

TEST_F(SettingsTest, LoadMigratesAndDropsUnknownKeys) {
  writeAll(file(), R"({"season":"no-halloween","future_key":{"a":1},"Indoor":true,"use_depth":false})");
  SettingsStore store(dir_);
  nativeSettings s = store.load();
  EXPECT_EQ(s.Season, "all");
  EXPECT_TRUE(s.HideHalloween);
  EXPECT_TRUE(s.Indoor);  // keys match without regard to case
  EXPECT_EQ(s.UseDepth, std::optional<bool>(false));
  store.save();
  std::string saved = readAll(file());
  EXPECT_EQ(saved.find("future_key"), std::string::npos);
  EXPECT_NE(saved.find(R"("season":"all")"), std::string::npos);
  EXPECT_NE(saved.find(R"("hide_halloween":true)"), std::string::npos);
  EXPECT_NE(saved.find(R"("use_depth":false)"), std::string::npos);
}

TEST_F(SettingsTest, LegacyHelperKeyMovesToKeyStore) {
  writeAll(file(), R"({"indoor":true,"llm_helper_key":"sk-legacy-1234"})");
  SettingsStore store(dir_);
  nativeSettings s = store.load();
  EXPECT_EQ(s.LLMHelperKey, "sk-legacy-1234");
  EXPECT_TRUE(s.Indoor);
  EXPECT_EQ(dpapiLoadKey(settingsHelperKeyName), "sk-legacy-1234");
  // Neither the file nor its backup holds the clear key any more.
  EXPECT_EQ(readAll(file()).find("sk-legacy"), std::string::npos);
  EXPECT_EQ(readAll(bak()).find("sk-legacy"), std::string::npos);
  EXPECT_NE(readAll(bak()).find(R"("indoor":true)"), std::string::npos);

  // The next start reads it from the key store; a change goes there too, and clearing it removes it.
  SettingsStore next(dir_);
  EXPECT_EQ(next.load().LLMHelperKey, "sk-legacy-1234");
  next.update([](nativeSettings& r) { r.LLMHelperKey = "sk-new"; });
  EXPECT_EQ(dpapiLoadKey(settingsHelperKeyName), "sk-new");
  next.update([](nativeSettings& r) { r.LLMHelperKey.clear(); });
  EXPECT_EQ(dpapiLoadKey(settingsHelperKeyName), "");
  EXPECT_FALSE(fs::exists(keyPath(settingsHelperKeyName)));
}

TEST_F(SettingsTest, DamagedFiles) {
  const std::string good = R"({"skin":1})";
  const std::string goodBak = R"({"skin":2})";
  const std::string note = "NOTE: the settings file was corrupt - recovered the last good copy (.bak).";
  auto error = [](const std::string& cause) {
    return "ERROR the settings file could not be read (" + cause +
           ") - starting with defaults; the bad copy is kept as native-settings.json.corrupt.";
  };
  const std::string notJSON = "json: invalid character \"o\" in literal (offset 1)";
  const std::string truncated = "json: unexpected end of JSON input";
  enum class F { Missing, Empty, Directory, Good, Truncated, Garbage, WrongType, Null };
  struct Case {
    const char* name;
    F main;
    F bak;
    int skin;                       // what the load gives
    std::vector<std::string> log;
    std::optional<std::string> corrupt;  // the .corrupt file's content, when one is made
  };
  const std::string trunc = R"({"skin":3,"indo)";
  const std::string garbage = "not json";
  const std::string wrongType = R"({"skin":"large","indoor":true})";
  const std::vector<Case> cases = {
      {"main decodes", F::Good, F::Garbage, 1, {}, std::nullopt},
      {"main missing", F::Missing, F::Good, 2, {}, std::nullopt},
      {"main empty", F::Empty, F::Good, 2, {}, std::nullopt},
      {"main unreadable", F::Directory, F::Good, 2, {}, std::nullopt},
      {"main truncated", F::Truncated, F::Good, 2, {note}, std::nullopt},
      {"main wrong type", F::WrongType, F::Good, 2, {note}, std::nullopt},
      {"nothing", F::Missing, F::Missing, 0, {}, std::nullopt},
      {"both empty", F::Empty, F::Empty, 0, {}, std::nullopt},
      {"main garbage, no copy", F::Garbage, F::Missing, 0, {error(notJSON)}, garbage},
      {"main truncated, empty copy", F::Truncated, F::Empty, 0, {error(truncated)}, trunc},
      {"both bad", F::Garbage, F::Truncated, 0, {error(notJSON)}, garbage},
      {"main wrong type, no copy", F::WrongType, F::Missing, 0,
       {error("json: cannot unmarshal string into field skin of type int32")}, wrongType},
      {"main missing, bad copy", F::Missing, F::Garbage, 0, {error(notJSON)}, garbage},
      {"main null", F::Null, F::Good, 2, {note}, std::nullopt},
      {"main null, no copy", F::Null, F::Missing, 0,
       {error("json: the settings file holds null instead of an object")}, " null\n"},
  };
  auto put = [&](const fs::path& p, F f, const std::string& goodText) {
    switch (f) {
      case F::Missing: break;
      case F::Empty: writeAll(p, ""); break;
      case F::Directory: fs::create_directories(p / "x"); break;
      case F::Good: writeAll(p, goodText); break;
      case F::Truncated: writeAll(p, trunc); break;
      case F::Garbage: writeAll(p, garbage); break;
      case F::WrongType: writeAll(p, wrongType); break;
      case F::Null: writeAll(p, " null\n"); break;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    writeAll(corrupt(), "an earlier bad copy");
    put(file(), c.main, good);
    put(bak(), c.bak, goodBak);
    takeLog();

    SettingsStore store(dir_);
    nativeSettings s = store.load();
    EXPECT_EQ(s.Skin, c.skin);
    EXPECT_FALSE(s.Indoor);  // nothing of a failed decode survives
    EXPECT_EQ(takeLog(), c.log);
    EXPECT_EQ(readAll(corrupt()), c.corrupt.value_or("an earlier bad copy"));
  }
}

// After a load that recovered from .bak, the next save must not copy the bad main file over the only good
// copy: .bak keeps the good content, and the file gets the new one.
TEST_F(SettingsTest, SaveAfterRecoveryKeepsGoodBackup) {
  writeAll(file(), R"({"skin":3,"indo)");
  writeAll(bak(), R"({"skin":2})");
  SettingsStore store(dir_);
  EXPECT_EQ(store.load().Skin, 2);
  store.update([](nativeSettings& s) { s.Skin = 4; });
  EXPECT_NE(readAll(file()).find(R"("skin":4)"), std::string::npos);
  EXPECT_EQ(readAll(bak()), R"({"skin":2})");
  // From then on the rotation is the usual one.
  store.update([](nativeSettings& s) { s.Skin = 5; });
  EXPECT_NE(readAll(bak()).find(R"("skin":4)"), std::string::npos);
}

TEST_F(SettingsTest, FailedSaveLogsAndKeepsFile) {
  SettingsStore store(dir_);
  store.update([](nativeSettings& s) { s.Skin = 1; });
  const std::string before = readAll(file());
  takeLog();
  store.update([](nativeSettings& s) { s.Lat = std::numeric_limits<double>::quiet_NaN(); });
  std::vector<std::string> log = takeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "ERROR could not save settings: json: unsupported value: NaN");
  EXPECT_EQ(readAll(file()), before);

  SettingsStore gone(dir_ / "no-such-folder");
  gone.save();
  log = takeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("ERROR could not save settings: ")) << log[0];
}

// Changes from many threads all reach the file: each update saves under the store's lock, in order.
TEST_F(SettingsTest, ConcurrentUpdatesAllReachTheFile) {
  SettingsStore store(dir_);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&store, t] {
      for (int i = 0; i < 10; ++i) {
        store.update([&](nativeSettings& s) { s.FxRan["fx" + std::to_string(t) + "-" + std::to_string(i)] = true; });
        nativeSettings copy = store.get();
        EXPECT_TRUE(copy.FxRan.count("fx" + std::to_string(t) + "-" + std::to_string(i)));
      }
    });
  }
  for (auto& th : threads) th.join();
  SettingsStore fresh(dir_);
  EXPECT_EQ(fresh.load().FxRan.size(), 40u);
  EXPECT_EQ(store.read([](const nativeSettings& s) { return s.FxRan.size(); }), 40u);
}

// A process killed at any moment of a save leaves the old or the new settings, never a file that loads
// as the defaults.
TEST_F(SettingsTest, KilledWhileSavingLeavesOldOrNew) {
  nativeSettings a;
  ASSERT_TRUE(decodeSettings(*encodeSettings(fullSettings()), a).has_value());
  nativeSettings b = a;
  b.Skin = 1;
  b.Favs.push_back("b-only");
  {
    SettingsStore seed(dir_);
    seed.replace(a);
  }
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[0]);
      SettingsStore store(dir_);
      for (int i = 0;; ++i) {
        store.replace(i % 2 ? a : b);
        if (i == 0) {
          char c = 1;
          (void)!::write(ready[1], &c, 1);
        }
      }
    }
    ::close(ready[1]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);

    takeLog();
    SettingsStore store(dir_);
    nativeSettings got = store.load();
    ASSERT_TRUE(got == a || got == b) << "round " << round;
    ASSERT_TRUE(takeLog().empty()) << "round " << round;
  }
}

}  // namespace
}  // namespace lw
