#include "app/ui_wiring.h"

#include "app/app.h"
#include "app/calibration_wiring.h"
#include "app/phys_wiring.h"
#include "base/settings.h"
#include "components/update_check.h"
#include "platform/system_monitor.h"
#include "ui/commands/frame_commands.h"
#include "ui/ui_services.h"

namespace lw {

namespace {
template <class F>
auto setting(F read) {
  return [read] { return settingsStore().read(read); };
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
  registerFrameCommands();
  registerGarageSection(a);
}

}  // namespace lw
