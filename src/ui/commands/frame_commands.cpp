#include "ui/commands/frame_commands.h"

#include "render/player.h"
#include "ui/command_dispatch.h"
#include "ui/control_window.h"
#include "ui/layout.h"
#include "ui/ui_services.h"
#include "ui/ui_state.h"

namespace lw {

namespace {

void step(int offset) {
  std::shared_ptr<Player> pl = uiServices().show.player ? uiServices().show.player() : nullptr;
  if (pl) {
    pl->Next(offset, true);
  } else {
    logNotAvailable("Scene stepping");
  }
}

}  // namespace

void registerFrameCommands() {
  registerCommand(1005, "Full screen", [] {
    previewFullScreen() = true;
    relayout();
  });
  registerCommand(1006, "Exit full screen", [] {
    previewFullScreen() = false;
    relayout();
  });
  registerCommand(8873, "Notices", [] { ++uiSt().noticeIdx; });
  registerCommand(8874, "Log pane", [] {
    uiState& s = uiSt();
    s.logOpen = !logOpenNow(s, s.clientW);
    s.logOpenSet = true;
    relayout();
  });
  registerCommand(8892, "Revert good", [] {
    const auto& revert = uiServices().calibration.revertLastGood;
    if (revert) {
      revert();
    } else {
      logNotAvailable("Revert good");
    }
  });
  registerCommand(8862, "Previous", [] { step(-1); });
  registerCommand(8863, "Next", [] { step(1); });
  // The frame's buttons whose features are not in this build yet.
  const struct {
    long long id;
    const char* feature;
  } pending[] = {{119, "Check update"},      {528, "Send logs"},         {28220, "Update & fix"},
                 {8865, "Save setup"},       {987, "Clear cal"},         {988, "Undo clear cal"},
                 {2607, "Clear objects"},    {2608, "Undo clear outlines"}, {8891, "Calibration status"},
                 {908, "Install update"},    {909, "Update on close"},
                 {910, "Update reminder"},   {1023, "Calibration test details"}, {1024, "Dismiss calibration test"},
                 {1029, "Re-check now"},     {28099, "Freshness details"}, {869, "White screen"},
                 {670, "Webcam live view"},  {817, "Pause preview + show"}, {8864, "Delete all scenes"},
                 {8868, "Scene time"},       {8869, "Scene time"}};
  for (const auto& p : pending) registerCommand(p.id, p.feature);
}

}  // namespace lw
