#include "app/camera_check.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/app.h"
#include "base/format.h"
#include "base/log.h"
#include "camera/camera_command.h"
#include "camera/camera_frames_use.h"
#include "camera/camera_identity.h"
#include "camera/camera_jobs.h"
#include "camera/camera_session.h"
#include "platform/dialogs.h"
#include "platform/panic.h"
#include "ui/ui_state.h"

namespace lw {

namespace {

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "|" : "") + v[i];
  return s;
}

void cameraTestBody(App& a) {
  using namespace std::chrono_literals;
  if (!camJobStartWait("another camera job", 5s)) return;
  struct JobEnd {
    ~JobEnd() { camJobEnd(); }
  } jobEnd;

  std::vector<camInfo> infos = listCameraInfos();
  if (!infos.empty()) {
    std::vector<std::string> labels;
    for (const auto& c : infos) labels.push_back(c.Label);
    auto [before, beforeInfos] = uiSt().camSnapshot();
    (void)beforeInfos;
    uiSt().camSwap(labels, infos);
    if (joined(before) != joined(labels)) {
      const std::string saved = camName(a.settings().get().Camera);
      int sel = 0;
      for (std::size_t i = 0; i < labels.size(); ++i)
        if (camName(labels[i]) == saved) sel = int(i);
      {
        std::lock_guard lk(uiSt().mu);
        uiSt().camSel = sel;
      }
      applyCameraSel(a);
      logf("Camera list changed; the selected camera is now %s.", labels[std::size_t(sel)]);
    }
  }
  logf("Camera test: connecting to camera %d...", camIndex.load());
  {
    std::lock_guard lk(uiSt().mu);
    uiSt().camOK = false;
    uiSt().camTested = true;
  }
  auto s = startCamera();
  if (!s) {
    logf("ERROR camera: %v", s.error());
    return;
  }
  struct CamStop {
    ~CamStop() { stopCamera(); }
  } camStop;
  Clock& clk = cameraClock();
  const auto t0 = clk.now();
  const std::int64_t seq0 = camSeq();
  clk.sleepFor(4s);
  CamFrameView f = camLatest();
  if (!f.gray) {
    logf("ERROR no frames");
    return;
  }
  {
    std::lock_guard lk(uiSt().mu);
    uiSt().camOK = true;
  }
  const double secs = std::chrono::duration<double>(clk.now() - t0).count();
  std::uint64_t sum = 0;
  for (auto v : *f.gray) sum += v;
  const long long mean = f.gray->empty() ? 0 : (long long)(sum / f.gray->size());
  logf("Camera OK: %.1f frames/s, %dx%d, mean brightness %d/255", secs > 0 ? double(f.seq - seq0) / secs : 0.0, f.w,
       f.h, mean);
  auto snap = snapshotColor();
  if (!snap) {
    logf("Snapshot: %v", snap.error());
  } else {
    logf("Saved a camera snapshot to %s", *snap);
  }
}

}  // namespace

std::string camActiveID() {
  auto [labels, infos] = uiSt().camSnapshot();
  int sel;
  {
    std::lock_guard lk(uiSt().mu);
    sel = uiSt().camSel;
  }
  int idx = camIndex.load();
  if (idx < 0 || std::size_t(idx) >= infos.size()) idx = sel;
  if (idx < 0 || std::size_t(idx) >= infos.size()) return "";
  return parseCameraID(infos[std::size_t(idx)].SymLink);
}

ConfirmedProfile camConfirmedProfile(const App& a) {
  const nativeSettings st = a.settings().get();
  LiveProfile p = camProfileForLive(camActiveID(), st.CameraID, st.CamRejectedID, st.CamProfiles);
  return {p.profile, p.found};
}

void applyCameraSel(const App& a) {
  auto [labels, infos] = uiSt().camSnapshot();
  (void)infos;
  int sel;
  {
    std::lock_guard lk(uiSt().mu);
    sel = uiSt().camSel;
  }
  if (sel < 0 || std::size_t(sel) >= labels.size()) {
    camIndex.store(-1);
    camWantWidth.store(0);
    return;
  }
  int dev = 0;
  if (std::sscanf(labels[std::size_t(sel)].c_str(), "%d:", &dev) != 1) dev = 0;
  camIndex.store(dev);
  camWantWidth.store(0);
  ConfirmedProfile p = camConfirmedProfile(a);
  if (p.found) camWantWidth.store(p.profile.CamRes[0]);
}

namespace {

void setCamSel(int sel) {
  std::lock_guard lk(uiSt().mu);
  uiSt().camSel = sel;
}

// The remembered camera was not found: offer the one camera of that name on a new port, if there is one.
void askPortMove(App& a, const nativeSettings& st, const std::vector<camInfo>& infos, const std::string& name) {
  const int cand = portMoveCandidate(st.Camera, st.CameraID, infos, st.CamRejectedID);
  if (cand < 0) {
    int sel;
    {
      std::lock_guard lk(uiSt().mu);
      sel = uiSt().camSel;
    }
    if (!infos.empty()) {
      const std::string using_ = sel >= 0 && std::size_t(sel) < infos.size() ? infos[std::size_t(sel)].Label : "";
      logf("Camera: the remembered camera %q is not connected or cannot prove its identity - using %s instead. "
           "Pick the right one on the Camera page if that is wrong.",
           name, using_);
    }
    return;
  }
  const std::string newID = parseCameraID(infos[std::size_t(cand)].SymLink);
  const bool yes = yesNoDestructive(
      "Camera on a new USB port?",
      format("A camera named %q is connected, but the system gives it a different device id than the one your "
             "settings and lens profile belong to.\n\nThis usually means the SAME camera plugged into a different "
             "USB port - but it could also be a different camera of the same model.\n\nYes = it IS your camera: "
             "your lens profile and calibration binding move to this device id (recorded as a confirmed move).\nNo "
             "= it is NOT: this device id is remembered as not-your-camera, your old binding stays untouched, and "
             "this camera never reuses the old calibration.",
             name));
  if (!yes) {
    a.settings().update([&](nativeSettings& s) { s.CamRejectedID.push_back(newID); });
    logf("Camera: device id declined for %q - quarantined as not-your-camera. Your old binding stays untouched, "
         "this camera will not reuse the old calibration, and it can start fresh with its own Auto align.",
         name);
    return;
  }
  setCamSel(cand);
  std::string note = "lens profile and calibration binding moved with it";
  a.settings().update([&](nativeSettings& s) {
    s.CamIDAliases[s.CameraID] = newID;
    if (!s.CamProfiles.empty()) {
      ProfileMove m = moveProfileOnRebind(s.CamProfiles, s.CameraID, newID);
      if (m.moved && !m.written) {
        note = "calibration binding moved with it, and this device id already had a lens profile at least as fresh "
               "- that fresher measurement was kept (the older duplicate was dropped)";
      }
    }
    s.CameraID = newID;
  });
  logf("Camera: %q confirmed on its new device id - %s (recorded as a confirmed move).", name, note);
}

}  // namespace

void cameraStartupRecall(App& a) {
  std::vector<camInfo> infos = listCameraInfos();
  std::vector<std::string> labels;
  for (const auto& c : infos) labels.push_back(c.Label);
  uiSt().camSwap(labels, infos);
  const nativeSettings st = a.settings().get();
  if (!st.Camera.empty() || !st.CameraID.empty()) {
    const std::string name = camName(st.Camera);
    CameraRecall r = resolveCameraRecall(st.Camera, st.CameraID, infos);
    if (r.ambiguous) {
      logf("Camera: %q matches several connected cameras and cannot prove which one it is - none auto-selected. "
           "Pick it on the Camera page.",
           name);
      setCamSel(-1);
    } else if (r.index >= 0) {
      setCamSel(r.index);
      if (r.kind == 2) {
        logf("Camera: %q recognized by its stable device id.", name);
      } else if (r.unverified) {
        logf("Camera: %q found by name, but its identity is not verified (new USB port, rebuilt driver id, or an "
             "anonymous camera) - the legacy name rules apply; no profile or calibration binds by device id until "
             "the camera is confirmed.",
             name);
      }
      if (r.stampIdentity && !r.identity.empty()) {
        a.settings().update([&](nativeSettings& s) { s.CameraID = r.identity; });
        logf("Camera: remembered device id stamped onto %q (was a name-only record).", name);
      }
    } else {
      askPortMove(a, st, infos, name);
    }
  }
  applyCameraSel(a);
}

void setCamera(App& a, int index) {
  setCamSel(index);
  auto [labels, infos] = uiSt().camSnapshot();
  if (index >= 0 && static_cast<std::size_t>(index) < labels.size()) {
    const std::string text = labels[static_cast<std::size_t>(index)];
    a.settings().update([&](nativeSettings& s) {
      s.Camera = text;
      if (static_cast<std::size_t>(index) < infos.size()) {
        s.CameraID = parseCameraID(infos[static_cast<std::size_t>(index)].SymLink);
      }
    });
    logf("Camera set to %s (remembered).", text);
    if (std::shared_ptr<Player> pl = a.pl.load()) {
      std::shared_ptr<Project> p;
      {
        std::lock_guard lock(pl->mu);
        p = pl->P;
      }
      a.warnOutlinesCam(p.get(), a.current().Path);
    }
  }
  applyCameraSel(a);
  stopCamera();
  if (!labels.empty()) queueCameraCommand([&a] { cameraTest(a); });
}

void cameraTest(App& a) {
  int sel;
  {
    std::lock_guard lk(uiSt().mu);
    sel = uiSt().camSel;
  }
  if (camIndex.load() < 0 || sel < 0) {
    logf("Camera test refused: selected device is missing; choose a connected camera explicitly.");
    return;
  }
  try {
    cameraTestBody(a);
  } catch (const std::exception& e) {
    logf("PANIC in camera test: %v at %s", panicText(e), panicStack());
  }
}

}  // namespace lw
