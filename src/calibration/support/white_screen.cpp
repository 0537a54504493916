#include "calibration/support/white_screen.h"

#include "base/log.h"
#include "base/settings.h"
#include "calibration/scan/scan_services.h"
#include "render/projector_window.h"
#include "render/show_output.h"

namespace lw {

namespace {
constexpr const char* kWhiteKind = "whitescreen";
}

bool whiteScreenOn() {
  std::lock_guard lk(showOutput().presMu);
  return patternState().imgLocked() && patternState().tokLocked().Kind == kWhiteKind;
}

void showWhiteScreen() {
  ShowOutput& out = showOutput();
  if (!out.projOpen.load()) (void)openProjector(out);
  if (!out.projOpen.load()) {
    logf("White screen: the show window could not open - nothing painted.");
    return;
  }
  auto wh = out.settingsStore().get().MonitorWH;
  int w = wh[0], h = wh[1];
  if (w < 8 || h < 8) {
    w = 1920;
    h = 1080;
  }
  auto white = std::make_shared<Frame>(newFrame(w, h));
  std::fill(white->Pix.begin(), white->Pix.end(), std::uint8_t{255});
  PatternToken tok;
  tok.Kind = kWhiteKind;
  tok.ProjW = w;
  tok.ProjH = h;
  patternState().commitImage(std::move(white), tok);
  logf("White screen on: the projector shows full white (%dx%d).", w, h);
}

void whiteScreenOff() {
  std::lock_guard lk(showOutput().presMu);
  if (patternState().tokLocked().Kind == kWhiteKind) patternState().clearLocked();
}

}  // namespace lw
