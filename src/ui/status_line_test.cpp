#include "ui/status_line.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

StatusInputs base() {
  StatusInputs in;
  in.show.hasProject = true;
  in.show.sceneLines = {"Intro", "Ghosts", "C", "D", "E"};
  in.show.durations = {60, 300, 60, 60, 90};
  in.show.skip = {false, false, true, false, false};
  in.show.current = 1;
  in.show.elapsed = 75.9;
  in.show.duration = 300;
  in.show.lastMs = 12.4;
  in.show.renderScale = 0.759;
  in.noMonitor = true;
  return in;
}

TEST(StatusLine, HeadTruncatesTheClock) {
  EXPECT_EQ(statusLineFor(base()),
            "Scene 2/5: Ghosts 1:15/5:00   |   show 8 min   |   render 12 ms at 75% size   |   projector closed");
}

TEST(StatusLine, OptionalPartsInOrder) {
  const struct {
    const char* what;
    void (*set)(StatusInputs&);
    const char* tail;
  } cases[] = {
      {"flags", [](StatusInputs& in) {
         in.musicBpm = 120.4;
         in.safeMode = in.show.paused = in.show.held = true;
       }, "   |   music 120 BPM   | SAFE MODE   | PAUSED   | scene held"},
      {"gauge", [](StatusInputs& in) {
         in.cameraJob = "Auto align";
         in.captureGauge = 0.42;
       }, "   | Auto align 42%"},
      {"no gauge", [](StatusInputs& in) { in.cameraJob = "Auto align"; }, "   | Auto align..."},
      {"identity, no surfaces", [](StatusInputs& in) {
         in.indoor = true;
         in.show.mapMode = "identity";
       }, ""},
      {"identity", [](StatusInputs& in) {
         in.indoor = true;
         in.show.mapMode = "identity";
         in.show.surfaces = 1;
       }, "   | NOT CALIBRATED - the show spills everywhere: run Calibrate"},
      {"identity, uncalibrated show", [](StatusInputs& in) {
         in.indoor = true;
         in.show.mapMode = "identity";
         in.show.surfaces = 1;
         in.show.uncalibratedShow = true;
       }, "   | UNCALIBRATED - wall lit FULL-FRAME, UNMASKED: run Calibrate when ready"},
      {"rough", [](StatusInputs& in) {
         in.show.mapMode = "camera";
         in.show.roughRms = 2.26;
         in.show.roughHold = 3;
       }, "   | ROUGH calibration (rms 2.3 px, holdout 3.0 px) - fine on a flat wall, use Corner mapping on a mantle"},
      {"monitor", [](StatusInputs& in) {
         in.noMonitor = false;
         in.monitorStatus = "CPU 3%";
       }, "   | CPU 3%"},
  };
  const std::string head = statusLineFor(base());
  for (const auto& c : cases) {
    StatusInputs in = base();
    c.set(in);
    EXPECT_EQ(statusLineFor(in), head + c.tail) << c.what;
  }
}

TEST(StatusLine, NoSceneListed) {
  StatusInputs in;
  in.noMonitor = true;
  in.show.current = 3;
  EXPECT_EQ(statusLineFor(in).substr(0, 18), "Scene 4/0:  0:00/0");
}

}  // namespace
}  // namespace lw
