#include "app/startup.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

#include "app/app.h"
#include "platform/close_signals.h"
#include "app/release_notes.h"
#include "app/vision_diagnostic_standin.h"
#include "audio/spatial_helper.h"
#include "base/log.h"
#include "components/install_flags.h"
#include "control/control_client.h"
#include "platform/panic.h"
#include "platform/small_utils.h"
#include "platform/stack_trace.h"
#include "platform/system_info.h"
#include "platform/system_monitor.h"
#include "platform/ui_watchdog.h"
#include "platform/window_system.h"
#include "render/show_display.h"
#include "ui/control_window.h"

namespace lw {

std::string localStartTimeText() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::string runBannerLine(std::string_view product, std::string_view version, std::string_view startTime) {
  return "===== RUN " + std::string(product) + " " + std::string(version) + " started " + std::string(startTime) +
         " =====";
}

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
      h.noMonitor = [this] { return a_.st.NoMonitor; };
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
    if (!a_.quit.raised()) a_.quit.raise();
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
  logf("Startup: displays + settings next.");
  step(hooks, "settings");
  a.st = loadSettings();
  logf("Startup: settings loaded (effect quality: %s, beat-advance: %v).", effectQualityName(a.st.effect_quality),
       a.st.beat_advance);

  ctlStart();
  logf("Startup: control socket started.");
  if (handleInstallFlags(args)) return 0;

  a.mons = listMonitors();
  for (std::size_t i = 0; i < a.mons.size(); ++i) {
    const Monitor& m = a.mons[i];
    logf("Display %d: %s %dx%d at %d,%d primary=%v", i + 1, m.Name, m.W, m.H, m.X, m.Y, m.Primary);
  }
  ShowMonitorPick pick = pickShowMonitor(a.mons, a.st.Monitor);
  if (pick.index >= 0) {
    logf("Show display: Display %d (%s) - %s.", pick.index + 1, a.mons[pick.index].Name, pick.reason);
  }

  logReleaseNotesIfNew(a.st, kAppVersion);

  ControlWindowOptions opt;
  opt.title = kAppTitle;
  const char* windowed = std::getenv("LW_START_WINDOWED");
  opt.windowed = a.st.CtlWindowed || (windowed && *windowed);
  opt.monitorShown = [&a] { return !a.st.NoMonitor; };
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
  logf("closed");
  return 0;
}

}  // namespace

int runGui(const std::vector<std::string>& args, const GuiHooks& hooks) {
  App& a = app();
  struct ExitAction {
    ~ExitAction() { cleanupPersistedToken(dataFolder()); }
  } exitAction;

  setThreadDumpName("gui");
  openLog(dataFolder());
  captureCrashToLog((std::filesystem::path(dataFolder()) / "lumaweave-native.log").string());
  logf("%s", runBannerLine(kAppTitle, kAppVersion, localStartTimeText()));
  logf("%s %s starting (software renderer, no GPU)", kAppTitle, kAppVersion);

  // From here SIGTERM and SIGINT close the program as the window's close button does; a request made
  // during start-up is carried out once the message loop runs.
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
                              "The program hit an error and will close.\n\n" + value + "\n\nThe log is in " +
                                  dataFolder(),
                              MessageBoxKind::Info);
    return 0;
  }
}

int runProgram(const std::vector<std::string>& args, const GuiHooks& hooks) {
  if (handleSpatialHelper(args, stdin, stdout)) return 0;
  if (handleVisionDiagnostic(args, stdout, stderr)) return 0;
  app().exeDir = exeDir();
  fixDataFolder(app().exeDir);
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
