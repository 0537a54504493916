#include "app/camera_quality_run.h"

#include <cstdio>

#include "app/app.h"
#include "app/camera_check.h"
#include "base/format.h"
#include "base/log.h"
#include "calibration/support/white_screen.h"
#include "camera/camera_command.h"
#include "camera/camera_identity.h"
#include "camera/camera_jobs.h"
#include "camera/camera_quality.h"
#include "camera/camera_session.h"
#include "platform/panic.h"
#include "ui/ui_state.h"

namespace lw {

namespace {

using namespace std::chrono_literals;

struct OnExit {
  std::function<void()> fn;
  ~OnExit() {
    if (fn) fn();
  }
};

camScores measureCamera(const std::string& label) {
  camScores sc;
  sc.Name = camName(label);
  int dev = 0;
  if (std::sscanf(label.c_str(), "%d:", &dev) != 1) dev = 0;
  camIndex.store(dev);
  auto s = startCamera();
  if (!s) {
    logf("Camera test: %s would not open (%v) - skipped.", sc.Name, s.error());
    return sc;
  }
  Clock& clk = cameraClock();
  clk.sleepFor(1500ms);
  const CamFrameView first = camLatest();
  const int w = first.w, h = first.h;
  const auto t0 = clk.now();
  std::vector<GrayBytes> frames;
  for (int i = 0; i < 6; ++i) {
    clk.sleepFor(400ms);
    const CamFrameView v = camLatest();
    if (v.gray && w > 0 && h > 0 && v.gray->size() == std::size_t(w) * std::size_t(h)) frames.push_back(*v.gray);
  }
  const std::int64_t seq = camSeq();
  stopCamera();
  const double secs = std::chrono::duration<double>(clk.now() - t0).count();
  sc.Width = w;
  sc.Height = h;
  sc.Frames = secs > 0 ? double(seq - first.seq) / secs : 0;
  if (frames.empty()) {
    logf("Camera test: %s sent no frames - skipped.", sc.Name);
    return sc;
  }
  const GrayBytes& last = frames.back();
  sc.Sharp = sharpScore(last, w, h);
  const ExposureFacts e = exposureFacts(last);
  sc.BlackClip = e.crushed;
  sc.WhiteClip = e.blown;
  sc.Spread = e.spread;
  sc.Warp = warpMeasure(last, w, h);
  sc.Noise = noiseLevel(frames, w, h);
  logf("Camera test: %s - sharpness %.0f/100, noise %s, exposure %s, warping %s, %.1f frames/s at %dx%d.", sc.Name,
       sc.Sharp, noiseLabel(sc.Noise), exposureLabel(e.crushed, e.blown, e.spread), warpLabel(sc.Warp), sc.Frames, w,
       h);
  return sc;
}

void announceWinner(App& a, const std::vector<camScores>& scores) {
  auto answered = [](const camScores& s) { return !s.Name.empty() && s.Frames > 0; };
  const auto count = std::count_if(scores.begin(), scores.end(), answered);
  if (count == 1) {
    logf("Camera test: only one camera answered, so there is nothing to compare. Its numbers are above.");
  }
  if (count <= 1) return;
  std::size_t win = 0;
  for (std::size_t i = 1; i < scores.size(); ++i) {
    if (!answered(scores[i])) continue;
    if (!answered(scores[win]) || camVerdict(scores[win], scores[i]).first == 1) win = i;
  }
  const std::size_t next = win + 1 < scores.size() ? win + 1 : 0;
  const std::string why = camVerdict(scores[win], scores[next]).second;
  updateCamTestState([&](CamTestState& s) {
    s.camTestWinner = int(win);
    s.camTestWhy = why;
  });
  const std::string name = scores[win].Name, remembered = camName(a.settings().get().Camera);
  if (!name.empty() && !remembered.empty() && name != remembered) {
    logf("Camera test: %s wins (%s). Press 'Use the %s' to switch, then run Auto align once - the map belongs to the "
         "old camera.",
         name, why, name);
  } else {
    logf("Camera test: %s wins (%s) - and it is already your camera.", name, why);
  }
}

void runCamTestBody(App& a) {
  if (!camJobStartWait("another camera job", 5s)) return;
  OnExit endJob{[&a] {
    applyCameraSel(a);
    camJobEnd();
  }};
  updateCamTestState([](CamTestState& s) {
    s.camTestRunning = true;
    s.camTestScores.clear();
    s.camTestWinner = -1;
  });
  const std::vector<std::string> labels = listCameras();
  if (labels.empty()) {
    logf("Camera test: the system lists no cameras at all.");
    return;
  }
  OnExit white;
  if (!whiteScreenOn()) {
    showWhiteScreen();
    white.fn = [] { whiteScreenOff(); };
  }
  const int n = int(labels.size());
  logf("Camera test: checking %d camera(s), about %d seconds. The projector is on white so the lens check has "
       "straight lines to read.",
       n, 5 * n + 3);
  std::vector<camScores> scores;
  for (const auto& label : labels) scores.push_back(measureCamera(label));
  applyCameraSel(a);
  updateCamTestState([&](CamTestState& s) { s.camTestScores = scores; });
  announceWinner(a, scores);
}

}  // namespace

void runCamTest(App& a) {
  try {
    runCamTestBody(a);
  } catch (...) {
    logf("PANIC in camera test: %v", currentPanicText());
  }
  updateCamTestState([](CamTestState& s) { s.camTestRunning = false; });
}

void useCamTestWinner(App& a) {
  const CamTestState st = camTestState();
  if (st.camTestWinner < 0 || std::size_t(st.camTestWinner) >= st.camTestScores.size()) return;
  const std::string name = st.camTestScores[std::size_t(st.camTestWinner)].Name;
  auto [labels, infos] = uiSt().camSnapshot();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (camName(labels[i]) != name) continue;
    {
      std::lock_guard lk(uiSt().mu);
      uiSt().camSel = int(i);
    }
    a.settings().update([&](nativeSettings& s) {
      s.Camera = labels[i];
      if (i < infos.size()) s.CameraID = parseCameraID(infos[i].SymLink);
    });
    applyCameraSel(a);
    logf("Switched to %s. Run Auto align once so the map matches this camera's view.", name);
    return;
  }
  logf("Could not find %s in the camera list any more - is it still plugged in?", name);
}

void startCamTest(App& a) {
  if (camTestState().camTestRunning) return;
  (void)queueCameraCommand([&a] { runCamTest(a); });
}

}  // namespace lw
