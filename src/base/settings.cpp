#include "base/settings.h"

#include <unistd.h>

#include "base/atomic_file.h"
#include "base/data_dir.h"
#include "base/format.h"
#include "base/json_record.h"
#include "base/log.h"
#include "base/protected_keys.h"

namespace lw {

namespace fs = std::filesystem;
using json::always;
using json::omitEmpty;
using json::omitZero;
using json::rawText;

template <class IO>
void jsonFields(IO& io, showAudioSettings& a) {
  io("Enabled", a.Enabled);
  io("Muted", a.Muted);
  io("DemoEnabled", a.DemoEnabled);
  io("DemoVolume", a.DemoVolume);
  io("Volume", a.Volume);
}

template <class IO>
void jsonFields(IO& io, WLEDSettings& w) {
  io("mac", w.MAC);
  io("last_ip", w.LastIP);
  io("theme", w.Theme);
  io("brightness", w.Brightness);
  io("sync_mode", w.SyncMode);
  io("sync_anim", w.SyncAnim);
  io("sync_level", w.SyncLevel);
  io("preset_base", w.PresetBase);
  io("recovery", w.Recovery, rawText | omitEmpty);
}

template <class IO>
void jsonFields(IO& io, camProfile& p) {
  io("cam_res", p.CamRes, omitZero);
  io("k1", p.K1, omitEmpty);
  io("k2", p.K2, omitEmpty);
  io("k_aspect", p.KAspect, omitEmpty);
  io("seen", p.Seen, omitEmpty);
  io("lens", p.Lens, omitEmpty);
}

template <class IO>
void jsonFields(IO& io, effectBrowserFilter326& f) {
  io("Category", f.Category);
  io("FavoritesOnly", f.FavoritesOnly);
}

template <class IO>
void jsonFields(IO& io, dayPoint& d) {
  io("Min", d.Min);
  io("Mult", d.Mult);
}

template <class IO>
void jsonFields(IO& io, schedEntry& e) {
  io("Label", e.Label);
  io("Min", e.Min);
  io("Days", e.Days);
  io("On", e.On);
}

template <class IO>
void jsonFields(IO& io, lmTestRec& t) {
  io("ok", t.OK);
  io("reason", t.Reason, omitEmpty);
  io("at", t.At, omitEmpty);
  io("vram_mb", t.VRAMMB, omitEmpty);
  io("sec", t.Sec, omitEmpty);
}

template <class IO>
void jsonFields(IO& io, lmPrefs& p) {
  io("active", p.Active, omitEmpty);
  io("tests", p.Tests, omitEmpty);
  io("refine_default_set", p.RefineDefaultSet, omitEmpty);
  io("first_run_done", p.FirstRunDone, omitEmpty);
  io("installed_only", p.InstalledOnly, omitEmpty);
  io("last_auto", p.LastAuto, omitEmpty);
  io("last_bake", p.LastBake, omitEmpty);
}

// The settings file's members, in the file's order. The helper key is read (a value left by an older
// version, migrated into the key store at load) but never written.
template <class IO>
void jsonFields(IO& io, nativeSettings& s) {
  io("component_auto_updates", s.ComponentUpdates, omitEmpty);
  io("show_audio", s.ShowAudio);
  io("wled", s.WLED);
  io("monitor", s.Monitor);
  io("monitor_id", s.MonitorID);
  io("monitor_wh", s.MonitorWH);
  io("monitor_pick", s.MonitorPick);
  io("last_setup_file", s.LastSetupFile, omitEmpty);
  io("last_setup_project", s.LastSetupProject, omitEmpty);
  io("project", s.Project);
  io("log_sync", s.LogSync);
  io("log_asked", s.LogAsked);
  io("log_images", s.LogImages);
  io("log_images_set", s.LogImagesSet);
  io("log_images_ok", s.LogImagesOK, omitEmpty);
  io("camera", s.Camera);
  io("camera_id", s.CameraID, omitEmpty);
  io("cam_profiles", s.CamProfiles, omitEmpty);
  io("cam_rejected_ids", s.CamRejectedID, omitEmpty);
  io("cam_id_aliases", s.CamIDAliases, omitEmpty);
  io("shortcut_asked", s.ShortcutAsked);
  io("install_id", s.InstallID);
  io("no_monitor", s.NoMonitor);
  io("classic_fx", s.ClassicFx);
  io("phys_gpu_startup_v288", s.PhysGPUStartupV288, omitEmpty);
  io("phys_gpu", s.PhysGPU, omitEmpty);
  io("beat_sens", s.BeatSens);
  io("use_depth", s.UseDepth);
  io("local_ai", s.LocalAI);
  io("wangp_dir", s.WanDir);
  io("ctl_windowed", s.CtlWindowed);
  io("no_auto_projector", s.NoAutoProj);
  io("no_work_light", s.NoWorkLight);
  io("last_scene", s.LastScene, omitEmpty);
  io("pack_fx", s.PackFx, omitEmpty);
  io("indoor", s.Indoor);
  io("fav_effects", s.Favs, json::nullIfEmpty);
  io("browser_filters", s.BrowserFilters326, omitEmpty);
  io("season", s.Season, omitEmpty);
  io("hide_halloween", s.HideHalloween, omitEmpty);
  io("season_general", s.SeasonGeneral, omitEmpty);
  io("skin", s.Skin);
  io("night_on", s.NightOn);
  io("night_start", s.NightStart);
  io("night_stop", s.NightStop);
  io("shortcut_ver", s.ShortcutVer, omitEmpty);
  io("shortcut_exe", s.ShortcutExe, omitEmpty);
  io("fx_ran", s.FxRan, omitEmpty);
  io("source_dir", s.SourceDir);
  io("detector", s.Detector);
  io("masker", s.Masker);
  io("pick", s.Pick);
  io("sched_on", s.SchedOn);
  io("sched_min", s.SchedMin);
  io("sched_last", s.SchedLast);
  io("theme_mode", s.ThemeMode);
  io("curfew_min", s.CurfewMin);
  io("lan_remote", s.LanRemote, omitEmpty);
  io("clap_trigger", s.ClapTrigger, omitEmpty);
  io("bedtime_min", s.BedtimeMin, omitEmpty);
  io("bedtime_last", s.BedtimeLast, omitEmpty);
  io("safe_mode", s.SafeMode);
  io("simple_mode", s.SimpleMode, omitEmpty);
  io("watchdog_off", s.WatchdogOff, omitEmpty);
  io("beamwatch_off", s.BeamWatchOff, omitEmpty);
  io("half_res_scan", s.HalfResScan, omitEmpty);
  io("gp_undistort", s.GPUndistort, omitEmpty);
  io("bright_curve", s.BrightCurve, omitEmpty);
  io("start_log", s.StartLog, omitEmpty);
  io("sched2", s.Sched2, omitEmpty);
  io("timelapse_sec", s.TimelapseSec, omitEmpty);
  io("ctl_token_saved", s.CtlTokenSaved, omitEmpty);
  io("spook_ramp_off", s.SpookRampOff, omitEmpty);
  io("last_ver", s.LastVer, omitEmpty);
  io("text_big", s.TextBig, omitEmpty);
  io("motion_scare", s.MotionScare);
  io("person_gate", s.PersonGate);
  io("comfy_addr", s.ComfyAddr, omitEmpty);
  io("comfy_profile", s.ComfyProfile, omitEmpty);
  io("llm_helper_addr", s.LLMHelperAddr, omitEmpty);
  io("ai_provider", s.AIProvider, omitEmpty);
  io("or_model", s.ORModel, omitEmpty);
  io("or_last_test", s.ORLastTest, omitEmpty);
  io("depth_model", s.DepthModel, omitEmpty);
  io("outline_theme", s.OutlineTheme, omitEmpty);
  io("outline_frames", s.OutlineFrames, omitEmpty);
  io("label_scenes", s.LabelScenes, omitEmpty);
  io("local_models", s.LocalModels, omitEmpty);
  if constexpr (IO::reading) io("llm_helper_key", s.LLMHelperKey, omitEmpty);
  io("lat", s.Lat);
  io("lon", s.Lon);
  io("place_name", s.PlaceName, omitEmpty);
  io("effect_quality", s.EffectQuality, omitEmpty);
  io("beat_advance", s.BeatAdvance, omitEmpty);
  io("gpu_present", s.GpuPresent, omitEmpty);
  io("room_eq_mic_id", s.RoomEQMicID, omitEmpty);
  io("room_eq_out_id", s.RoomEQOutID, omitEmpty);
}

Result<std::string> encodeSettings(const nativeSettings& s) { return json::marshal(s); }

Status decodeSettings(std::string_view text, nativeSettings& s) {
  // A bare null would decode as "nothing to read" and leave the defaults without a word.
  std::string_view body = text;
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  body = first == std::string_view::npos ? std::string_view() : body.substr(first, body.find_last_not_of(" \t\r\n") - first + 1);
  if (body == "null") return fail("json: the settings file holds null instead of an object");
  return json::unmarshal(text, s);
}

namespace {

constexpr const char* kFileName = "native-settings.json";

fs::path withSuffix(const fs::path& p, const char* suffix) { return fs::path(p.native() + suffix); }

}  // namespace

SettingsStore::SettingsStore(fs::path folder) : folder_(std::move(folder)), path_(folder_ / kFileName) {}

nativeSettings SettingsStore::load() {
  nativeSettings s;
  auto used = readJSONAtomic(
      path_, [&](std::string_view bytes) { return decodeSettings(bytes, s); }, [&] { s = nativeSettings{}; });
  if (used && *used) {
    logf("NOTE: the settings file was corrupt - recovered the last good copy (.bak).");
  } else if (!used && !errorIs(used.error(), errNotExist)) {
    // Keep the bytes that failed: the main file when it has any, else the .bak copy they came from.
    std::error_code ec;
    fs::path bad = path_;
    if (fs::file_size(path_, ec) == 0 || ec) {
      std::error_code bakEc;
      if (fs::exists(withSuffix(path_, ".bak"), bakEc)) bad = withSuffix(path_, ".bak");
    }
    std::error_code renameEc;
    fs::rename(bad, withSuffix(path_, ".corrupt"), renameEc);
    logf("ERROR the settings file could not be read (%v) - starting with defaults; the bad copy is kept as %s.corrupt.",
         used.error(), path_.filename().string());
    s = nativeSettings{};
  }
  if (s.Season == "no-halloween") {
    s.Season = "all";
    s.HideHalloween = true;
  }

  // The helper key lives in the protected key store. A clear value in the file (left by an older version)
  // is moved there once, and both copies of the file are rewritten without it.
  bool scrub = false;
  std::string stored;
  if (!s.LLMHelperKey.empty()) {
    if (auto st = dpapiSaveKey(settingsHelperKeyName, s.LLMHelperKey); st) {
      stored = s.LLMHelperKey;
    } else {
      logf("WARNING could not move the helper key into the protected key store: %v", st.error());
    }
    scrub = true;
  } else {
    s.LLMHelperKey = dpapiLoadKey(settingsHelperKeyName);
    stored = s.LLMHelperKey;
  }
  {
    std::unique_lock lk(mu_);
    rec_ = s;
    keySaved_ = stored;
  }
  if (scrub) {
    save();
    save();  // the first write moved the old content, key and all, into .bak
  }
  return s;
}

nativeSettings SettingsStore::get() const {
  std::shared_lock lk(mu_);
  return rec_;
}

void SettingsStore::updateImpl(const std::function<bool(nativeSettings&)>& change) {
  std::lock_guard saveLock(saveMu_);
  nativeSettings copy;
  {
    std::unique_lock lk(mu_);
    if (!change(rec_)) return;
    copy = rec_;
  }
  writeLocked(copy);
}

void SettingsStore::replace(const nativeSettings& s) {
  update([&](nativeSettings& r) { r = s; });
}

void SettingsStore::save() {
  std::lock_guard saveLock(saveMu_);
  writeLocked(get());
}

void SettingsStore::writeLocked(const nativeSettings& s) {
  std::string saved;
  {
    std::shared_lock lk(mu_);
    saved = keySaved_;
  }
  if (s.LLMHelperKey != saved) {
    if (auto st = dpapiSaveKey(settingsHelperKeyName, s.LLMHelperKey); st) {
      std::unique_lock lk(mu_);
      keySaved_ = s.LLMHelperKey;
    } else {
      logf("ERROR could not save settings: %v", st.error());
    }
  }

  auto bytes = encodeSettings(s);
  if (!bytes) {
    logf("ERROR could not save settings: %v", bytes.error());
    return;
  }
  // The atomic writer copies the file it replaces into .bak. When that file does not decode (a load that
  // recovered from .bak leaves it in place), it goes first, so the only good copy is never overwritten.
  if (auto old = readFileBytes(path_); old && !old->empty()) {
    nativeSettings probe;
    if (!decodeSettings(*old, probe)) ::unlink(path_.c_str());
  }
  if (auto st = writeFileAtomicPrivate(path_, *bytes); !st) {
    logf("ERROR could not save settings: %v", st.error());
  }
}

SettingsStore& settingsStore() {
  static SettingsStore store(dataDir());
  return store;
}

nativeSettings loadSettings() { return settingsStore().load(); }

nativeSettings settingsSnapshot() { return settingsStore().get(); }

void nativeSettings::save() const { settingsStore().replace(*this); }

}  // namespace lw
