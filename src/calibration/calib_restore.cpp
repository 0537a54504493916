#include "calibration/calib_restore.h"

#include <mutex>
#include <system_error>

#include "base/atomic_file.h"
#include "base/format.h"
#include "base/json_record.h"
#include "base/log.h"
#include "calibration/calibration_state.h"
#include "calibration/last_good.h"
#include "calibration/side_files.h"
#include "camera/camera_identity.h"
#include "project/project_fields.h"

namespace lw {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readIfThere(const fs::path& p) {
  auto r = readFileBytes(p);
  if (!r) return std::nullopt;
  return std::move(*r);
}

void removeQuiet(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

bool idAccepted(const std::string& saved, const CalibRig& rig) { return camIDAccepted(saved, rig.activeID, rig.aliases); }

// Whether two sizes are both known (width above 0) and differ.
bool sizeDiffers(const Size2& saved, const Size2& now) {
  return saved[0] > 0 && now[0] > 0 && (saved[0] != now[0] || saved[1] != now[1]);
}

void dropSurfaceCals(Project& p) {
  if (!p.surfaces) return;
  for (Surface& s : *p.surfaces) s.cal.reset();
}

// Why a carried calibration is refused: as calibRefuseWhy, projector size first and worded for the carry.
std::string carryRefuseWhy(const Result<CalibRead>& r, const Project& p, const CalibRig& rig) {
  if (!r) return format("it could not be read (%v)", r.error());
  if (r->blank) return "it was reset on the previous map";
  if (r->pairs.size() < 5) return "it has too few dots to trust";
  const calibFileV2* f = r->record ? &*r->record : nullptr;
  if (!f) return {};
  if (sizeDiffers(f->ProjRes, p.map.projRes)) {
    return format("it was measured at %dx%d but the projector is now %dx%d", f->ProjRes[0], f->ProjRes[1],
                  p.map.projRes[0], p.map.projRes[1]);
  }
  if (!f->CamID.empty() && !rig.activeID.empty() && !idAccepted(f->CamID, rig)) {
    return "it was measured with a different camera (the device id differs - another camera unit, or this camera "
           "on a different USB port)";
  }
  if (!f->Cam.empty() && !rig.camera.empty() && camName(f->Cam) != camName(rig.camera) &&
      (f->CamID.empty() || !idAccepted(f->CamID, rig))) {
    return format("it was measured with a different camera (%q, now %q)", f->Cam, camName(rig.camera));
  }
  const Size2 live = rig.frameSize();
  if (sizeDiffers(f->CamRes, live)) {
    return format("it was measured at camera resolution %dx%d, now %dx%d", f->CamRes[0], f->CamRes[1], live[0],
                  live[1]);
  }
  return {};
}

struct StepA {
  bool carried = false;
  bool locked = false;  // the calibration-state lock was taken here
  bool end = false;     // applyOverlay ends
};

// Step A: the calibration carried over from the previous map.
StepA carriedCalibration(Project& p, const fs::path& path, const CalibEnv& env) {
  StepA out;
  const auto bytes = readIfThere(carryPath(path));
  if (!bytes) return out;
  const auto parsed = readCalibFile(*bytes);
  const auto scanBytes = readIfThere(carryScanPath(path));
  if (const std::string why = carryRefuseWhy(parsed, p, env.rig); !why.empty()) {
    removeQuiet(carryPath(path));
    removeQuiet(carryScanPath(path));
    logf("The carried calibration from the previous map was refused: %s. Calibration needed: run Auto align.", why);
    return out;
  }
  const calibFileV2* f = parsed->record ? &*parsed->record : nullptr;
  const std::string measured = f && f->At > 0 ? ", measured " + calibDateText(f->At) : "";
  const std::string scanPart = scanBytes ? "\n\nThe wall scan from the previous map comes with it." : "";
  const bool yes =
      env.yesNoDestructive &&
      env.yesNoDestructive("Carry over your calibration?",
                           format("The previous map's calibration (%d dots%s) was carried to this new map.\n\nKeep it "
                                  "ONLY if the camera and projector have NOT moved since. If anything moved, say No "
                                  "and run Auto align instead.\n\nYes = use the carried calibration%s\nNo = recalibrate",
                                  parsed->pairs.size(), measured, scanPart));
  if (!yes) {
    removeQuiet(carryPath(path));
    removeQuiet(carryScanPath(path));
    logf("Carried calibration declined - run Auto align on this map when you're ready.");
    return out;
  }
  if (!calibStateAdmit()) {
    logf("Project load: another calibration change is in progress - the carried calibration stays parked; open the "
         "project again in a moment to apply it.");
    out.end = true;
    return out;
  }
  out.locked = true;
  if (Status st = writeFileAtomic(calibPath(path), *bytes); !st) {
    logf("ERROR activating the carried calibration: %v - run Auto align.", st.error());
    return out;
  }
  removeQuiet(carryPath(path));
  logf("Carried calibration confirmed - applying it now.");
  std::error_code ec;
  if (!fs::exists(lastGoodPath(path), ec)) writeLastGood(path, *bytes);
  if (env.freshnessAfterCarry) env.freshnessAfterCarry();
  if (scanBytes) {
    ScanRef scan;
    const bool decoded = static_cast<bool>(json::unmarshal(*scanBytes, scan));
    if (decoded && (p.map.projRes[0] == 0 || (scan.projw == p.map.projRes[0] && scan.projh == p.map.projRes[1]))) {
      scan.verifn = 0;
      scan.verifmean = 0;
      scan.verifworst = 0;
      scan.verifat = 0;
      scan.verifcam.clear();
      scan.verifcamres = {};
      scan.verifprojres = {};
      p.scan = std::move(scan);
      logf("Carried wall scan attached with your confirmation - its previous verification does not transfer; run "
           "Verify the scan here.");
    } else {
      logf("Carried wall scan did not match this map's projector resolution - re-run the scan if you need it.");
    }
    removeQuiet(carryScanPath(path));
  }
  out.carried = true;
  return out;
}

// Step D.5: the note when the newest calibration is flagged or measured worse than the retained copy.
void compareWithLastGood(const Project& p, const fs::path& path, const std::string& liveBytes, const calibFileV2* f,
                         bool carried, const CalibEnv& env) {
  const bool flagged = p.map.badCal || p.map.roughRms > 0;
  const CalibHoldout live = calibHoldout(f);
  bool same = false, readable = false;
  CalibHoldout lg;
  std::int64_t lgAt = 0;
  if (const auto copy = readIfThere(lastGoodPath(path))) {
    if (*copy == liveBytes) {
      same = true;
    } else if (auto r = readCalibFile(*copy); r && r->record) {
      lg = calibHoldout(&*r->record);
      lgAt = r->record->At;
      readable = true;
    }
  }
  if (!decideLastGood(carried, flagged, same, live.rms, lg.rms, live.known, lg.known)) return;
  const std::string tail =
      readable ? format(" A verified-good copy%s is retained on disk.", lgAt > 0 ? " from " + calibDateText(lgAt) : "")
               : "";
  std::string note;
  if (p.map.badCal) {
    note = format("Your newest saved calibration is active. It is flagged BAD%s.%s",
                  p.map.badWhy.empty() ? "" : " (" + p.map.badWhy + ")", tail);
  } else if (p.map.roughRms > 0) {
    note = format("Your newest saved calibration is active. It is a kept ROUGH best-effort fit (%.1f px).%s",
                  p.map.roughRms, tail);
  } else {
    note = format("Your newest saved calibration is active. It measured worse on the wall (holdout %.1f px vs %.1f "
                  "px).%s",
                  live.rms, lg.rms, tail);
  }
  if (env.setLastGoodNote) env.setLastGoodNote(note);
  logf("%s", note);
}

// Step D: the saved calibration file.
void savedCalibration(Project& p, const fs::path& path, const std::string& bytes, bool carried, const CalibEnv& env) {
  const auto r = readCalibFile(bytes);
  if (!r) {
    logf("Saved calibration not applied: %v. Your mapping is unchanged; run Auto calibrate to make a new one.",
         r.error());
    tryLastGood(p, path, format("the saved map could not be read (%v)", r.error()), env);
    return;
  }
  if (r->blank) {
    p.map.mode = "identity";
    p.map.pairs.reset();
    p.map.local = false;
    p.map.manual = {};
    p.map.k1 = p.map.k2 = p.map.kAspect = 0;
    dropSurfaceCals(p);
    logf("Calibration was reset for this project (blank). Run Auto calibrate to make a new one.");
    return;
  }
  const calibFileV2* f = r->record ? &*r->record : nullptr;
  if (const std::string why = calibRefuseWhy(f, env.rig, p.map.projRes[0], p.map.projRes[1]); !why.empty()) {
    logf("This calibration %s - it is not safe to reuse. Calibration needed: run Auto calibrate.", why);
    tryLastGood(p, path, "the newer saved map " + why, env);
    return;
  }
  applyCalibEnv(p, f, r->pairs, env);
  if (f) {
    if (f->Cam.empty()) {
      logf("NOTE: this calibration was saved before camera tracking - if you changed cameras since, run Auto "
           "calibrate again.");
    }
    logf("Applied saved native calibration (%d dots, measured %s, holdout error %.1f px over %d extra dots)",
         r->pairs.size(), calibDateText(f->At), f->HoldRMS, f->HoldN);
  } else {
    logf("Applied saved native calibration (%d dots, older file without details)", r->pairs.size());
  }
  compareWithLastGood(p, path, bytes, f, carried, env);
  if (env.loadSurfaceCal) env.loadSurfaceCal(p, path);
}

// Step E: the hand-set corners.
void handCorners(Project& p, const fs::path& path) {
  const fs::path cp = overlayPath(path);
  const auto bytes = readIfThere(cp);
  if (!bytes) return;
  const auto c = loadCornersFile(*bytes);
  if (!c) {
    logf("Ignoring unreadable corner file %s", cp.string());
    return;
  }
  p.map.mode = "manual";
  p.map.manual = c->c;
  p.map.manualSrc = c->src;
  p.uncalibrated_show = false;
  logf("Applied the saved hand-set 4-corner map for this project (rough: flat walls only, accuracy not measured)");
}

struct CornersObj {
  std::array<Point, 4> c{}, src{};
};
template <class V>
void jsonFields(V& v, CornersObj& r) {
  v("c", r.c);
  v("src", r.src);
}

bool allZero(const std::array<Point, 4>& pts) {
  for (const Point& p : pts) {
    if (p[0] != 0 || p[1] != 0) return false;
  }
  return true;
}

}  // namespace

std::string calibRefuseWhy(const calibFileV2* f, const CalibRig& rig, std::int64_t projW, std::int64_t projH) {
  if (!f) return {};
  if (!f->CamID.empty() && !rig.activeID.empty() && !idAccepted(f->CamID, rig)) {
    return "was measured with a different camera (the device id differs - another unit or a different USB port)";
  }
  if (!f->Cam.empty() && !rig.camera.empty() && camName(f->Cam) != camName(rig.camera) &&
      (f->CamID.empty() || !idAccepted(f->CamID, rig))) {
    return format("was measured with a different camera (%q, now %q)", f->Cam, camName(rig.camera));
  }
  if (sizeDiffers(f->ProjRes, Size2{projW, projH})) {
    return format("was measured at %dx%d but the projector is now %dx%d", f->ProjRes[0], f->ProjRes[1], projW, projH);
  }
  const Size2 live = rig.frameSize();
  if (sizeDiffers(f->CamRes, live)) {
    return format("was measured at camera resolution %dx%d, now %dx%d", f->CamRes[0], f->CamRes[1], live[0], live[1]);
  }
  return {};
}

void applyCalibEnv(Project& p, const calibFileV2* f, const std::vector<Pair>& pairs, const CalibEnv& env) {
  MapCfg& m = p.map;
  m.analytic = f ? f->Analytic : std::nullopt;
  m.mode = "camera";
  m.pairs = pairs;
  m.local = f && f->Local;
  if (f) {
    m.k1 = f->K1;
    m.k2 = f->K2;
    m.kAspect = f->KAspect;
    m.warp = f->Warp;
    m.warpSigma = f->WarpSigma;
    m.warpLam = f->WarpLam;
    if (f->Local && f->Sigma > 0) m.sigma = f->Sigma;
  } else {
    m.k1 = m.k2 = m.kAspect = 0;
  }
  dropSurfaceCals(p);
  if (const std::string* pose = f ? poseForCheck(*f) : nullptr; pose && env.setPosePending) env.setPosePending(*pose);
}

bool tryLastGood(Project& p, const fs::path& path, const std::string& reason, const CalibEnv& env) {
  const auto bytes = readIfThere(lastGoodPath(path));
  if (!bytes) return false;
  const auto r = readCalibFile(*bytes);
  if (!r || r->blank || !r->record || r->pairs.size() < 6) {
    logf("NOTE: the last verified-good calibration copy is unusable and cannot be restored (the newer saved map "
         "stays). Run Auto calibrate to make a fresh one.");
    return false;
  }
  const calibFileV2& f = *r->record;
  if (const std::string why = calibRefuseWhy(&f, env.rig, p.map.projRes[0], p.map.projRes[1]); !why.empty()) {
    logf("The last verified-good calibration %s too - it cannot be restored on this rig. Calibration needed: run "
         "Auto calibrate.",
         why);
    return false;
  }
  applyCalibEnv(p, &f, r->pairs, env);
  p.map.badCal = false;
  p.map.badWhy.clear();
  p.map.roughRms = 0;
  p.map.roughHold = 0;
  const std::string date = calibDateText(f.At);
  if (env.setLastGoodNote) {
    env.setLastGoodNote(format("Loaded your last verified-good calibration (measured %s) - its wall alignment now is "
                               "UNVERIFIED. Run Calibrate or Check when you're ready. (%s; the newer map is still "
                               "saved on disk.)",
                               date, reason));
  }
  logf("Loaded the LAST VERIFIED-GOOD calibration (%d dots, measured %s, holdout error %.1f px over %d extra dots "
       "then) - %s. Its alignment on the wall right now is unverified until a Check runs. The newer saved map was "
       "left on disk untouched.",
       r->pairs.size(), date, f.HoldRMS, f.HoldN, reason);
  if (env.loadSurfaceCal) env.loadSurfaceCal(p, path);
  return true;
}

std::optional<HandCorners> loadCornersFile(std::string_view bytes) {
  CornersObj obj;
  if (json::unmarshal(bytes, obj) && !allZero(obj.c)) return HandCorners{obj.c, obj.src};
  std::array<Point, 4> bare{};
  if (json::unmarshal(bytes, bare) && !allZero(bare)) return HandCorners{bare, {}};
  return std::nullopt;
}

void applyOverlay(Project& p, const fs::path& path, const CalibEnv& env) {
  const StepA a = carriedCalibration(p, path, env);
  if (a.end) return;
  if (!a.locked && !calibStateAdmit()) {
    logf("Project load: another calibration change is in progress - the saved calibration was NOT applied this time; "
         "open the project again in a moment.");
    return;
  }
  std::unique_lock held(mappingLock(), std::adopt_lock);

  std::error_code ec;
  const fs::path calib = calibPath(path), corners = overlayPath(path);
  bool useCalib = fs::exists(calib, ec);
  if (useCalib && fs::exists(corners, ec)) {
    const auto tc = fs::last_write_time(calib, ec);
    const auto tk = fs::last_write_time(corners, ec);
    useCalib = !ec && tc > tk;
  }
  if (useCalib) {
    if (const auto bytes = readIfThere(calib)) {
      savedCalibration(p, path, *bytes, a.carried, env);
      return;
    }
  }
  handCorners(p, path);
}

}  // namespace lw
