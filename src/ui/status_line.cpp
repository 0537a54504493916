#include "ui/status_line.h"

#include <cmath>

#include "base/format.h"

namespace lw {

std::string statusLineFor(const StatusInputs& in) {
  const ShowSnapshot& s = in.show;
  const int n = static_cast<int>(s.sceneLines.size());
  const std::string name = s.current >= 0 && s.current < n ? s.sceneLines[static_cast<std::size_t>(s.current)] : "";
  const auto el = static_cast<long long>(std::trunc(std::max(0.0, s.elapsed)));
  const auto du = static_cast<long long>(std::trunc(std::max(0.0, s.duration)));
  double showSec = 0;
  for (std::size_t i = 0; i < s.durations.size(); ++i) {
    if (i >= s.skip.size() || !s.skip[i]) showSec += s.durations[i];
  }
  const int size = static_cast<int>(std::trunc(s.renderScale * 100));
  std::string line = format(
      "Scene %d/%d: %s %d:%02d/%d:%02d   |   show %.0f min   |   render %.0f ms at %d%% size   |   projector %s",
      s.current + 1, n, name, el / 60, el % 60, du / 60, du % 60, showSec / 60, s.lastMs, size,
      in.projectorOpen ? "open" : "closed");
  if (in.musicBpm > 0) line += format("   |   music %.0f BPM", in.musicBpm);
  if (in.safeMode) line += "   | SAFE MODE";
  if (s.paused) line += "   | PAUSED";
  if (s.blackout) line += "   | BLACKOUT";
  if (s.held) line += "   | scene held";
  if (!in.cameraJob.empty()) {
    line += in.captureGauge > 0 ? format("   | %s %.0f%%", in.cameraJob, in.captureGauge * 100)
                                : "   | " + in.cameraJob + "...";
  }
  if (!in.aiStatus.empty()) line += "   | " + in.aiStatus;
  if (in.roomTooBright) line += "   | room TOO BRIGHT - dots may be missed (lights off helps)";
  if (s.hasProject && in.indoor && s.mapMode == "identity" && s.surfaces > 0) {
    line += s.uncalibratedShow ? "   | UNCALIBRATED - wall lit FULL-FRAME, UNMASKED: run Calibrate when ready"
                               : "   | NOT CALIBRATED - the show spills everywhere: run Calibrate";
  }
  if (s.hasProject && s.mapMode == "camera" && s.roughRms > 0) {
    line += format("   | ROUGH calibration (rms %.1f px, holdout %.1f px) - fine on a flat wall, use Corner mapping "
                   "on a mantle",
                   s.roughRms, s.roughHold);
  }
  if (s.hasProject && s.mapMode == "manual") {
    line += "   | ROUGH MAP set by hand - good for a flat wall; things in front of it still get light";
  }
  if (!in.noMonitor) line += "   | " + in.monitorStatus;
  return line;
}

StatusInputs currentStatusInputs() {
  const UiServices& sv = uiServices();
  auto flag = [](const std::function<bool()>& f) { return f && f(); };
  StatusInputs in;
  in.show = currentShow();
  in.projectorOpen = flag(sv.show.projectorOpen);
  in.musicBpm = sv.status.musicBpm ? sv.status.musicBpm() : 0;
  in.safeMode = flag(sv.system.safeMode);
  in.cameraJob = sv.status.cameraJob ? sv.status.cameraJob() : "";
  in.captureGauge = sv.status.captureGauge ? sv.status.captureGauge() : 0;
  in.aiStatus = sv.status.aiStatus ? sv.status.aiStatus() : "";
  in.roomTooBright = flag(sv.status.roomTooBright);
  in.indoor = flag(sv.system.indoor);
  in.noMonitor = flag(sv.system.noMonitor);
  in.monitorStatus = sv.system.monitorStatus ? sv.system.monitorStatus() : kNotAvailableStatus;
  return in;
}

}  // namespace lw
