#include "calibration/last_good_state.h"

#include <mutex>
#include <system_error>

#include "base/atomic_file.h"
#include "base/format.h"
#include "base/json_record.h"
#include "base/log.h"
#include "calibration/calibration_state.h"
#include "calibration/side_files.h"
#include "camera/camera_identity.h"
#include "project/project_fields.h"
#include "render/player.h"
#include "render/renderer.h"

namespace lw {

namespace fs = std::filesystem;

template <class V>
void jsonFields(V& v, lastGoodState& r) {
  v("version", r.Version);
  v("map", r.Map);
  v("scan", r.Scan, json::omitEmpty);
  v("files", r.Files);
  v("cam", r.Cam);
  v("camID", r.CamID);
  v("camRes", r.CamRes);
}

Result<std::string> encodeLastGoodState(const lastGoodState& s) { return json::marshal(s); }

Result<lastGoodState> decodeLastGoodState(std::string_view bytes) {
  lastGoodState s;
  if (Status st = json::unmarshal(bytes, s); !st) return fail(st.error());
  return s;
}

bool usableLastGoodState(const lastGoodState& s) {
  return s.Version == 1 && !s.Map.badCal && usableCalibrationPairs(s.Map.pairs);
}

Status writeLastGoodState(const fs::path& projectPath, const lastGoodState& s) {
  auto bytes = encodeLastGoodState(s);
  if (!bytes) return fail(bytes.error());
  return writeFileAtomic(lastGoodStatePath(projectPath), *bytes);
}

namespace {

// The mapping state files as they are now, keyed; an error other than a file's absence ends it.
Status captureFiles(const fs::path& projectPath, std::map<std::string, Base64Bytes>& files) {
  for (const fs::path& f : calibrationStateFiles(projectPath)) {
    auto r = readFileBytes(f);
    if (!r) {
      if (errorIs(r.error(), errNotExist)) continue;
      return fail(r.error());
    }
    files[setupSnapKey(projectPath, f)] = Base64Bytes{std::move(*r)};
  }
  return {};
}

// Writes back the files the record holds and deletes the others; the first failure ends it.
Status restoreStep(const fs::path& projectPath, const lastGoodState& s, const RevertEnv& env) {
  for (const fs::path& f : calibrationStateFiles(projectPath)) {
    const auto it = s.Files.find(setupSnapKey(projectPath, f));
    if (it != s.Files.end()) {
      Status st = env.writeFile ? env.writeFile(f, it->second.bytes) : writeFileAtomic(f, it->second.bytes);
      if (!st) return st;
      continue;
    }
    if (Status st = restoreFile(f, "", false); !st) return st;
  }
  return {};
}

std::optional<Error> errOf(const Status& st) { return st ? std::nullopt : std::optional<Error>(st.error()); }

// Step 5: the snapshot to restore, from the state file or, only when there is none, from the copy.
Result<lastGoodState> loadTarget(const RevertEnv& env, Player& pl) {
  const fs::path& path = env.projectPath;
  auto state = readFileBytes(lastGoodStatePath(path));
  if (state) {
    auto s = decodeLastGoodState(*state);
    if (!s) return s;
    if (!usableLastGoodState(*s)) return fail("invalid last-good snapshot");
    return s;
  }
  if (!errorIs(state.error(), errNotExist)) return fail(state.error());
  auto copy = readFileBytes(lastGoodPath(path));
  if (!copy) return fail(copy.error());
  auto r = readCalibFile(*copy);
  if (!r) return fail(r.error());
  if (r->blank || !r->record || r->pairs.size() < 6) return fail("no usable last-good mapping");
  Project scratch;
  {
    std::lock_guard lk(pl.mu);
    scratch.map = pl.P->map;
  }
  if (const std::string why = calibRefuseWhy(&*r->record, env.cal.rig, scratch.map.projRes[0], scratch.map.projRes[1]);
      !why.empty()) {
    return fail(why);
  }
  applyCalibEnv(scratch, &*r->record, r->pairs, env.cal);
  scratch.map.badCal = false;
  scratch.map.badWhy.clear();
  scratch.map.zezi.reset();
  lastGoodState s;
  s.Version = 1;
  s.Map = std::move(scratch.map);
  s.Files[".calib.json"] = Base64Bytes{std::move(*copy)};
  return s;
}

// Steps 6 to 10: the snapshot must still fit this camera, its dense map and scan must load, and the
// projector must be the same size. Logs and returns false at the first refusal.
bool targetFits(const lastGoodState& s, const RevertEnv& env, const MapCfg& live) {
  const CalibRig& rig = env.cal.rig;
  if (const auto it = s.Files.find(".calib.json"); it != s.Files.end()) {
    auto r = readCalibFile(it->second.bytes);
    if (!r || r->blank || !r->record) {
      logf("Revert last good: saved envelope is invalid; current map kept.");
      return false;
    }
    if (const std::string why = calibRefuseWhy(&*r->record, rig, live.projRes[0], live.projRes[1]); !why.empty()) {
      logf("Revert last good: %s; current map kept.", why);
      return false;
    }
  }
  if (!s.Cam.empty() && s.Cam != camName(rig.camera)) {
    logf("Revert last good: camera changed; current calibration kept.");
    return false;
  }
  if (!s.CamID.empty() && !rig.activeID.empty() && !camIDAccepted(s.CamID, rig.activeID, rig.aliases)) {
    logf("Revert last good: camera identity changed; current calibration kept.");
    return false;
  }
  const Size2 frame = rig.frameSize();
  if (frame[0] > 0 && s.CamRes[0] > 0 && (frame[0] != s.CamRes[0] || frame[1] != s.CamRes[1])) {
    logf("Revert last good: camera resolution changed; current calibration kept.");
    return false;
  }
  if (s.Map.zezi) {
    const Error missing("the dense calibration is not available in this build");
    const Status res = env.zeziResult ? env.zeziResult(*s.Map.zezi) : fail(missing);
    if (!res) {
      logf("Revert last good: dense map unavailable: %v", res.error());
      return false;
    }
    const Status tab = env.zeziTable ? env.zeziTable(*s.Map.zezi) : fail(missing);
    if (!tab) {
      logf("Revert last good: dense table unavailable: %v", tab.error());
      return false;
    }
  }
  if (s.Scan && env.loadScan) {
    if (Status st = env.loadScan(*s.Scan); !st) {
      logf("Revert last good: scan unavailable: %v", st.error());
      return false;
    }
  }
  if (s.Map.projRes != live.projRes) {
    logf("Revert last good: projector resolution changed; current calibration kept.");
    return false;
  }
  return true;
}

// Steps 11 to 15, once the snapshot passed its checks.
void installTarget(const lastGoodState& snap, const RevertEnv& env, Player& pl) {
  const fs::path& path = env.projectPath;
  lastGoodState rec;
  rec.Version = 1;
  {
    std::lock_guard lk(pl.mu);
    rec.Map = pl.P->map;
    rec.Scan = pl.P->scan;
  }
  if (Status st = captureFiles(path, rec.Files); !st) {
    logf("Revert last good: cannot back up %v", st.error());
    return;
  }
  fs::path before = lastGoodStatePath(path);
  before += ".before-revert";
  auto enc = encodeLastGoodState(rec);
  const Status wrote = enc ? writeFileAtomic(before, *enc) : Status(fail(enc.error()));
  if (!wrote) {
    logf("Revert last good: cannot save recovery copy: %v", wrote.error());
    return;
  }
  if (Status st = restoreStep(path, snap, env); !st) {
    const Status back = restoreStep(path, rec, env);
    logf("Revert last good failed: %v; file rollback: %v", st.error(), errOf(back));
    return;
  }
  std::unique_lock lk(pl.mu);
  Project& p = *pl.P;
  const List<Surface> keptSurfaces = p.surfaces;
  p.map = snap.Map;
  p.scan = snap.Scan;
  if (p.surfaces) {
    for (Surface& s : *p.surfaces) s.cal.reset();
  }
  if (env.cal.loadSurfaceCal) env.cal.loadSurfaceCal(p, path);
  if (pl.R) pl.R->invalidate();
  if (Status saved = p.save(path); !saved) {
    p.surfaces = keptSurfaces;
    p.map = rec.Map;
    p.scan = rec.Scan;
    if (pl.R) pl.R->invalidate();
    lk.unlock();
    const Status back = restoreStep(path, rec, env);
    logf("Revert last good save failed: %v; restored previous map; file rollback: %v", saved.error(), errOf(back));
    return;
  }
  lk.unlock();
  if (env.zeziRenderReset) env.zeziRenderReset();
  if (env.cal.setLastGoodNote) env.cal.setLastGoodNote(kRevertedNote);
  logf("%s", kRevertedNote);
}

}  // namespace

Status saveLastGoodState(Player& pl, const fs::path& projectPath, const CalibRig& rig) {
  lastGoodState s;
  s.Version = 1;
  s.Cam = camName(rig.camera);
  s.CamID = rig.activeID;
  s.CamRes = rig.frameSize();
  {
    std::lock_guard lk(pl.mu);
    if (!pl.P) return fail("no project is loaded");
    s.Map = pl.P->map;
    s.Scan = pl.P->scan;
  }
  if (s.Map.badCal) return fail("BAD map cannot replace last good");
  if (Status st = captureFiles(projectPath, s.Files); !st) return st;
  return writeLastGoodState(projectPath, s);
}

void revertLastGood(const RevertEnv& env) {
  if (const std::string job = env.runningJob ? env.runningJob() : std::string(); !job.empty()) {
    logf("Revert last good: wait for %s to finish; the current run was not stopped.", job);
    return;
  }
  if (env.claimCamera && !env.claimCamera()) return;
  struct Release {
    const RevertEnv& env;
    ~Release() {
      if (env.releaseCamera) env.releaseCamera();
    }
  } release{env};
  if (!calibStateAdmit()) {
    logf("Revert last good: a calibration check or another mapping change is in progress - try again in a moment.");
    return;
  }
  std::unique_lock held(mappingLock(), std::adopt_lock);
  Player* pl = env.player.get();
  if (!pl || env.projectPath.empty()) return;
  MapCfg live;
  {
    std::lock_guard lk(pl->mu);
    if (!pl->P) return;
    live = pl->P->map;
  }
  auto snap = loadTarget(env, *pl);
  if (!snap) {
    logf("Revert last good: %v. Current calibration kept.", snap.error());
    return;
  }
  if (!targetFits(*snap, env, live)) return;
  installTarget(*snap, env, *pl);
}

}  // namespace lw
