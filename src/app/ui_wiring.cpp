#include "app/ui_wiring.h"

#include "app/app.h"
#include "app/calibration_wiring.h"
#include "app/camera_check.h"
#include "app/geocode.h"
#include "app/camera_wiring.h"
#include "base/settings.h"
#include "base/task.h"
#include "camera/camera_session.h"
#include "components/update_check.h"
#include "control/ctl_commands.h"
#include "control/ctl_token_keep.h"
#include "platform/system_monitor.h"
#include "pumpkins/pumpkin_shutdown.h"
#include "render/projector_window.h"
#include "render/show_output.h"
#include "ui/commands/frame_commands.h"
#include "ui/commands/settings_commands.h"
#include "ui/pages/settings_pages.h"
#include "ui/ui_services.h"
#include "ui/ui_state.h"

namespace lw {

namespace {
template <class F>
auto setting(F read) {
  return [read] { return settingsStore().read(read); };
}
// The drop-down choices and keys that the application and its subsystems carry out.
void fillChoiceServices(App& a) {
  UiServices& sv = uiServices();
  auto& act = sv.choices.actions;
  act[104] = act[836] = [](int item) { selectProjectorDisplay(showOutput(), item); };
  act[110] = [&a](int item) {
    uiSt().projSel = item;
    a.loadProjectIdx(static_cast<std::size_t>(item));
  };
  act[529] = act[838] = [&a](int item) { setCamera(a, item); };
  act[538] = [&a](int item) { a.editor.surface = item; };
  act[539] = [&a](int item) { a.editor.choice = item; };
  act[540] = [&a](int item) { a.editor.palette = item; };
  act[1958] = [&a](int item) { a.editor.speed = item; };
  act[1959] = [&a](int item) { a.editor.scale = item; };
  act[1960] = [&a](int item) { a.editor.inten = item; };
  act[1961] = [&a](int item) { a.editor.angle = item; };
  sv.choices.keepTokenToggle = [&a] { ctlTokenKeepToggle(a.settings()); };
  sv.keys.typeCity = [](int ch) { return typeCityBuf(ch); };
  sv.keys.geocodeCity = [](const std::string& city) {
    goTask("geocode", [city] { geocodeCity(GeocodeConfig{}, city); });
  };
  sv.settingsActions.copyPictures = [&a] { goTask("copy pictures", [&a] { a.copyPictures(); }); };
  sv.settingsActions.safeModeShow = [&a] {
    std::shared_ptr<Player> pl = a.pl.load();
    if (!pl || !a.services.safeModeShow) return;
    std::lock_guard lock(pl->mu);
    if (pl->P) a.services.safeModeShow(*pl->P);
  };
}

void fillCloseServices(App& a) {
  CloseServices& c = a.close;
  c.closeProjector = [] { closeProjector(showOutput()); };
  c.setShuttingDown = [] { ctlSetShutdown(); };
  c.pumpkinStop = [] { pumpkinStop(); };
  c.stopCamera = [] { stopCamera(); };
}

}  // namespace

void fillUiServices(App& a) {
  UiServices& sv = uiServices();
  sv.show.player = [&a] { return a.pl.load(); };
  sv.show.projectPath = [&a] { return a.current().Path.string(); };
  sv.notices.updateVersion = [&a]() -> std::optional<std::string> {
    if (!a.upd) return std::nullopt;
    return a.upd->Version;
  };
  sv.notices.lastTest = [&a]() -> std::optional<std::vector<std::string>> {
    const calTestView v = a.lastTest().first;
    if (v.Verdict.empty() && v.Why.empty() && v.Next.empty() && !v.CantTest) return std::nullopt;
    return std::vector<std::string>{v.Verdict, v.Why, v.Next};
  };
  sv.notices.lastGoodNote = [&a] { return a.lastGoodNote; };
  sv.notices.lastGoodExists = [&a] { return lastGoodExists(a); };
  sv.calibration.revertLastGood = [&a] { startRevertLastGood(a); };
  sv.system.simpleMode = setting([](const nativeSettings& s) { return s.SimpleMode; });
  sv.system.noMonitor = setting([](const nativeSettings& s) { return s.NoMonitor; });
  sv.system.safeMode = setting([](const nativeSettings& s) { return s.SafeMode; });
  sv.system.indoor = setting([](const nativeSettings& s) { return s.Indoor; });
  sv.system.textBig = setting([](const nativeSettings& s) { return s.TextBig; });
  sv.system.monitorLines = [] { return sysLines().lines; };
  sv.system.monitorFracs = [] { return sysLines().bars; };
  sv.system.monitorStatus = [] { return sysStatus(); };
  sv.system.appVersion = [] { return std::string(kAppVersion); };
  fillChoiceServices(a);
  fillCloseServices(a);
  registerFrameCommands();
  registerSettingsCommands();
  registerSettingsPages();
  wireCameraControls();
}

}  // namespace lw
