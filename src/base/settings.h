// The user's settings: one record, nativeSettings, kept in "native-settings.json" in the data folder.
//
// The settings are shared by the GUI thread and background tasks, so they live in one locked store:
//   - settingsSnapshot() (or store.get()) hands out a copy;
//   - updateSettings([](nativeSettings& s) { s.Indoor = true; }) changes the record under the lock and
//     saves it; a change function that returns bool saves only when it returns true;
//   - saves are serialised, and each writes the record as it stands when its turn comes, so the file always
//     ends with the newest state.
// The functions passed to update() and read() run under the store's lock and must not call the store.
// loadSettings() fills the process-wide store from the data folder at start-up and returns a copy.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "base/cam_lens_intr.h"
#include "base/error.h"
#include "base/json_fields.h"

namespace lw {

// Show audio ("show_audio"); the keys are the field names.
struct showAudioSettings {
  bool Enabled = false;
  bool Muted = false;
  bool DemoEnabled = false;
  double DemoVolume = 0;
  double Volume = 0;
  bool operator==(const showAudioSettings&) const = default;
};

// The LED controller ("wled").
struct WLEDSettings {
  std::string MAC;
  std::string LastIP;
  std::string Theme;
  int Brightness = 0;
  int SyncMode = 0;
  std::string SyncAnim;
  double SyncLevel = 0;
  int PresetBase = 0;
  std::string Recovery;  // a JSON text kept as it was read; empty when there is none
  bool operator==(const WLEDSettings&) const = default;
};

// One camera's profile in "cam_profiles".
struct camProfile {
  std::array<int, 2> CamRes{};  // width, height; left out while both are 0
  double K1 = 0;
  double K2 = 0;
  double KAspect = 0;
  std::string Seen;
  std::optional<CamLensIntr> Lens;
  bool operator==(const camProfile&) const = default;
};

// The effect browser's remembered filter of one page ("browser_filters").
struct effectBrowserFilter326 {
  std::string Category;
  bool FavoritesOnly = false;
  bool operator==(const effectBrowserFilter326&) const = default;
};

// One point of the brightness curve ("bright_curve").
struct dayPoint {
  int Min = 0;
  double Mult = 0;
  bool operator==(const dayPoint&) const = default;
};

// One extra daily show start ("sched2").
struct schedEntry {
  std::string Label;
  int Min = 0;  // minute of the day; negative: at sunset
  std::array<bool, 7> Days{};  // from Sunday
  bool On = false;
  bool operator==(const schedEntry&) const = default;
};

// The last self-test of one local model.
struct lmTestRec {
  bool OK = false;
  std::string Reason;
  std::int64_t At = 0;
  int VRAMMB = 0;
  double Sec = 0;
  bool operator==(const lmTestRec&) const = default;
};

// The local model preferences ("local_models").
struct lmPrefs {
  std::map<std::string, std::string> Active;
  std::map<std::string, lmTestRec> Tests;
  bool RefineDefaultSet = false;
  bool FirstRunDone = false;
  bool InstalledOnly = false;
  std::string LastAuto;
  std::string LastBake;
  bool operator==(const lmPrefs&) const = default;
};

struct nativeSettings {
  std::optional<bool> ComponentUpdates;  // absent counts as on
  showAudioSettings ShowAudio;
  WLEDSettings WLED;
  std::string Monitor;
  std::string MonitorID;
  std::array<int, 2> MonitorWH{};
  bool MonitorPick = false;
  std::string LastSetupFile;
  std::string LastSetupProject;
  std::string Project;
  bool LogSync = false;
  bool LogAsked = false;
  bool LogImages = false;
  bool LogImagesSet = false;
  bool LogImagesOK = false;
  std::string Camera;
  std::string CameraID;
  std::map<std::string, camProfile> CamProfiles;
  std::vector<std::string> CamRejectedID;
  std::map<std::string, std::string> CamIDAliases;
  bool ShortcutAsked = false;
  std::string InstallID;
  bool NoMonitor = false;
  bool ClassicFx = false;
  bool PhysGPUStartupV288 = false;
  bool PhysGPU = false;
  std::string BeatSens;
  std::optional<bool> UseDepth;  // absent counts as on
  bool LocalAI = false;
  std::string WanDir;
  bool CtlWindowed = false;
  bool NoAutoProj = false;
  bool NoWorkLight = false;
  std::map<std::string, std::string> LastScene;
  bool PackFx = false;
  bool Indoor = false;
  std::vector<std::string> Favs;
  std::map<std::string, effectBrowserFilter326> BrowserFilters326;
  std::string Season;
  bool HideHalloween = false;
  bool SeasonGeneral = false;
  int Skin = 0;
  bool NightOn = false;
  std::string NightStart;
  std::string NightStop;
  std::string ShortcutVer;
  std::string ShortcutExe;
  std::map<std::string, bool> FxRan;
  std::string SourceDir;
  std::string Detector;
  std::string Masker;
  int Pick = 0;
  bool SchedOn = false;
  int SchedMin = 0;
  std::string SchedLast;
  int ThemeMode = 0;
  int CurfewMin = 0;
  bool LanRemote = false;
  std::string ClapTrigger;
  int BedtimeMin = 0;
  std::string BedtimeLast;
  bool SafeMode = false;
  bool SimpleMode = false;
  bool WatchdogOff = false;
  bool BeamWatchOff = false;
  bool HalfResScan = false;
  bool GPUndistort = false;
  std::vector<dayPoint> BrightCurve;
  std::vector<int> StartLog;
  std::vector<schedEntry> Sched2;
  int TimelapseSec = 0;
  std::string CtlTokenSaved;
  bool SpookRampOff = false;
  std::string LastVer;
  bool TextBig = false;
  bool MotionScare = false;
  int PersonGate = 0;
  std::string ComfyAddr;
  std::string ComfyProfile;
  std::string LLMHelperAddr;
  std::string AIProvider;
  std::string ORModel;
  std::string ORLastTest;
  std::string DepthModel;
  std::string OutlineTheme;
  int OutlineFrames = 0;
  std::optional<bool> LabelScenes;  // absent counts as on
  std::optional<lmPrefs> LocalModels;
  // A secret: kept in the protected key store under settingsHelperKeyName, never in the settings file.
  std::string LLMHelperKey;
  double Lat = 0;
  double Lon = 0;
  std::string PlaceName;
  int EffectQuality = 0;
  bool BeatAdvance = false;
  bool GpuPresent = false;
  std::string RoomEQMicID;
  std::string RoomEQOutID;

  bool operator==(const nativeSettings&) const = default;

  // Makes this record the process-wide store's settings and writes them; failures are logged. A copy
  // taken earlier overwrites what other threads changed since: prefer updateSettings().
  void save() const;
};

// The protected key store's name for LLMHelperKey.
inline constexpr const char* settingsHelperKeyName = "llm_helper";

// The settings file's JSON text for s: compact, members in the record's order, leaving out what the record
// leaves out. LLMHelperKey is never part of it. Fails only on a non-finite number.
Result<std::string> encodeSettings(const nativeSettings& s);

// Reads JSON text into s (lenient, as the settings file is read). s keeps what the text does not set.
Status decodeSettings(std::string_view text, nativeSettings& s);

class SettingsStore {
 public:
  // A store for "native-settings.json" in folder. The record starts at the defaults.
  explicit SettingsStore(std::filesystem::path folder);

  const std::filesystem::path& path() const { return path_; }

  // Loads the file (falling back to its .bak copy, moving an unreadable file aside as .corrupt), makes the
  // result the held record and returns a copy. Never fails; problems are logged.
  nativeSettings load();

  nativeSettings get() const;

  // Runs change on the held record under the lock, then saves (for a change returning bool: only when it
  // returns true).
  template <class F>
  void update(F&& change) {
    if constexpr (std::is_same_v<std::invoke_result_t<F&, nativeSettings&>, bool>) {
      updateImpl([&](nativeSettings& s) { return change(s); });
    } else {
      updateImpl([&](nativeSettings& s) {
        change(s);
        return true;
      });
    }
  }

  // Makes s the held record and saves it.
  void replace(const nativeSettings& s);

  // Writes the held record.
  void save();

  // Runs read on the held record under the read side of the lock and returns its result; for a look at a
  // few members without copying the whole record.
  template <class F>
  auto read(F&& fn) const {
    std::shared_lock lk(mu_);
    return fn(static_cast<const nativeSettings&>(rec_));
  }

 private:
  void updateImpl(const std::function<bool(nativeSettings&)>& change);
  void writeLocked(const nativeSettings& s);  // saveMu_ held

  std::filesystem::path folder_;
  std::filesystem::path path_;
  mutable std::shared_mutex mu_;  // guards rec_ and keySaved_
  std::mutex saveMu_;             // serialises encode-and-write
  nativeSettings rec_;
  std::string keySaved_;          // LLMHelperKey as the key store holds it
};

// The process-wide store, for the data folder; made on first use.
SettingsStore& settingsStore();
// Loads the process-wide store (start-up) and returns a copy of the settings.
nativeSettings loadSettings();
nativeSettings settingsSnapshot();
template <class F>
void updateSettings(F&& change) {
  settingsStore().update(std::forward<F>(change));
}

}  // namespace lw
