#include "app/startup.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

#include "app/app.h"
#include "app/exit_save.h"
#include "platform/close_signals.h"
#include "app/release_notes.h"
#include "app/vision_diagnostic_standin.h"
#include "audio/spatial_helper.h"
#include "base/clock.h"
#include "base/data_dir.h"
#include "base/log.h"
#include "project/outline_history_autosave.h"
#include "base/redact.h"
#include "base/task.h"
#include "components/install_flags.h"
#include "control/control_client.h"
#include "control/ctl_commands.h"
#include "control/ctl_server.h"
#include "control/ctl_token.h"
#include "control/mcp_server.h"
#include "platform/close_signals.h"
#include "platform/dialogs.h"
#include "platform/panic.h"
#include "platform/small_utils.h"
#include "platform/stack_trace.h"
#include "platform/system_monitor.h"
#include "platform/ui_watchdog.h"
#include "platform/window_system.h"
#include "render/show_display.h"
#include "ui/control_window.h"

namespace lw {

std::string effectQualityName(int q) {
  static const char* names[] = {"Draft (fastest)", "High (balanced)", "Ultra (sharpest)"};
  return names[q < 0 ? 0 : q > 2 ? 2 : q];
}

namespace {

// The long-lived tasks; they end on the quit signal, which is raised on every way out.
class BackgroundTasks {
 public:
  explicit BackgroundTasks(App& a) : a_(a) {}
  ~BackgroundTasks() { stop(); }

  void start() {
    threads_.emplace_back([this] {
      setThreadDumpName("system monitor");
      SysmonHooks h;
      h.noMonitor = [] { return settingsStore().read([](const nativeSettings& s) { return s.NoMonitor; }); };
      h.sleep = [this](std::chrono::milliseconds d) { return !a_.quit.waitFor(d); };
      SystemMonitor(std::move(h)).run();
    });
    threads_.emplace_back([this] {
      setThreadDumpName("ui watchdog");
      runGuarded("ui watchdog", [this] {
        WatchdogHooks h;
        h.sleep = [this](std::chrono::nanoseconds d) { return !a_.quit.waitFor(d); };
        UiWatchdog(std::move(h)).run();
      });
    });
  }

  void stop() {
    a_.quit.fire();
    for (auto& t : threads_) {
      if (t.joinable()) t.join();
    }
    threads_.clear();
  }

 private:
  App& a_;
  std::vector<std::thread> threads_;
};

void step(const GuiHooks& hooks, std::string_view name) {
  if (hooks.atStep) hooks.atStep(name);
}

// Start-up from the DPI step on, the loop and shutdown. Panics propagate to the last-chance handler.
int guiAfterHandler(App& a, const std::vector<std::string>& args, const GuiHooks& hooks, BackgroundTasks& tasks) {
  setDPIAware();
  installOutlineHistorySaveHook();  // before any project is loaded or saved
  logf("Startup: displays + settings next.");
  step(hooks, "settings");
  a.st = loadSettings();
  logf("Startup: settings loaded (effect quality: %s, beat-advance: %v).", effectQualityName(a.st.EffectQuality),
       a.st.BeatAdvance);

  {
    auto host = std::make_shared<CtlHost>();
    host->post = [](std::function<void()> fn) { ui(std::move(fn)); };
    host->player = [] { return app().pl; };
    host->version = kAppVersion;
    setCtlHost(std::move(host));
  }
  ctlStart();
  logf("Startup: control socket started.");
  if (handleInstallFlags(args)) return 0;

  a.projs = findProjects(candidateDirs(a.exeDir, a.st.SourceDir));
  logf("Startup: projects scanned.");

  a.mons = listMonitors();
  for (std::size_t i = 0; i < a.mons.size(); ++i) {
    const Monitor& m = a.mons[i];
    logf("Display %d: %s %dx%d at %d,%d primary=%v", i + 1, m.Name, m.W, m.H, m.X, m.Y, m.Primary);
  }
  ShowMonitorPick pick = pickShowMonitor(a.mons, a.st.Monitor);
  if (pick.index >= 0) {
    logf("Show display: Display %d (%s) - %s.", pick.index + 1, a.mons[pick.index].Name, pick.reason);
  }

  if (a.projs.empty()) {
    std::string looked;
    for (const auto& d : candidateDirs(a.exeDir, a.st.SourceDir)) {
      if (!looked.empty()) looked += " | ";
      looked += d.string();
    }
    logf("No projects found. Looked in: %s", looked);
  }
  a.loadProjectIdx(a.pickProject());
  logf("Startup: project loaded.");

  logReleaseNotesIfNew(a.st, kAppVersion);

  ControlWindowOptions opt;
  opt.title = kAppTitle;
  const char* windowed = std::getenv("LW_START_WINDOWED");
  opt.windowed = a.st.CtlWindowed || (windowed && *windowed);
  opt.monitorShown = [] { return !settingsStore().read([](const nativeSettings& s) { return s.NoMonitor; }); };
  opt.onDestroyed = [&a] {
    ctlSetShutdown();
    exitSave(a);
  };
  auto ctl = buildControl(opt);
  if (!ctl) {
    windowSystem().messageBox(kAppTitle, ctl.error().message(), MessageBoxKind::Info);
    return 0;
  }
  logf("Startup: control window built.");
  step(hooks, "control window built");
  logf("Startup: auto-open check done.");

  tasks.start();
  logf("Startup: background jobs running, entering the message loop.");
  step(hooks, "loop");

  windowSystem().runLoop();

  tasks.stop();
  outlineHistoryAutosave().stop();  // recordings of the last saves finish before the run ends
  logf("closed");
  return 0;
}

}  // namespace

int runGui(const std::vector<std::string>& args, const GuiHooks& hooks) {
  App& a = app();
  if (a.dataDir.empty()) a.dataDir = dataDir();
  const std::string folder = a.dataDir.string();
  struct ExitAction {
    std::string folder;
    ~ExitAction() { cleanupPersistedToken(folder); }
  } exitAction{folder};

  setThreadDumpName("gui");
  openLog(folder);
  captureCrashToLog(logFilePath());
  logf("%s", runBanner(kAppTitle, kAppVersion, dateTimeText(realClock().localNow())));
  logf("%s %s starting (software renderer, no GPU)", kAppTitle, kAppVersion);

  // From here SIGTERM and SIGINT close the program as the window's close button does; a request made
  // during start-up is carried out once the message loop runs.
  setDisplayLostHook([folder] {
    logf("The connection to the display was lost; the program closes.");
    cleanupPersistedToken(folder);
  });
  windowSystem();
  CloseOnSignals closer([] { requestCloseControl(); });

  BackgroundTasks tasks(a);
  try {
    step(hooks, "log open");
    return guiAfterHandler(a, args, hooks, tasks);
  } catch (...) {
    const std::string value = currentPanicText();
    tasks.stop();
    logf("PANIC %v", value);
    windowSystem().messageBox(kAppTitle,
                              "The program hit an error and will close.\n\n" + value + "\n\nThe log is in " + folder,
                              MessageBoxKind::Info);
    return 0;
  }
}

int runProgram(const std::vector<std::string>& args, const GuiHooks& hooks) {
  if (handleSpatialHelper(args, stdin, stdout)) return 0;
  if (handleVisionDiagnostic(args, stdout, stderr)) return 0;
  App& a = app();
  a.exeDir = executableDir();
  a.dataDir = dataDir();
  a.services.inform = [](const std::string& title, const std::string& text) { inform(title, text); };
  if (args.size() == 1 && args[0] == "--mcp-stdio") {
    if (auto s = ctlMCPServeSession(stdin, stdout); !s) {
      std::fprintf(stderr, "MCP stdio ended: %s\n", s.error().message().c_str());
    }
    return 0;
  }
  if (handleCtlFlags(args)) return 0;
  return runGui(args, hooks);
}

}  // namespace lw
