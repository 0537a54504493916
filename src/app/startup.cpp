#include "app/startup.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/app.h"
#include "app/close_duties.h"
#include "app/capture_binding.h"
#include "app/control_hooks.h"
#include "app/control_startup.h"
#include "app/log_upload.h"
#include "app/playback_wiring.h"
#include "app/projector_rebind.h"
#include "app/registration.h"
#include "app/release_notes.h"
#include "app/vision/vision_diagnostic.h"
#include "wled/wled_feed.h"
#include "audio/beat_factor.h"
#include "audio/spatial_helper.h"
#include "calibration/outline_fixture_boot.h"
#include "calibration/start_run.h"
#include "app/camera_check.h"
#include "camera/vc_startup_restore.h"
#include "components/update_check.h"
#include "control/mcp_entry.h"
#include "effects/core/effect_quality.h"
#include "effects/core/fx_catalog.h"
#include "effects/core/fx_resolve.h"
#include "interaction/shape_mapping_publish.h"
#include "localmodels/model_storage.h"
#include "pumpkins/pumpkin_shutdown.h"
#include "render/projector_window.h"
#include "render/render_loop.h"
#include "show/export/show_export.h"
#include "show/export/startup_test_modes.h"
#include "show/private_media.h"
#include "app/ui_wiring.h"
#include "ui/page_registry.h"
#include "ui/ui_state.h"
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
#include "render/player.h"
#include "render/show_display.h"
#include "render/show_output.h"
#include "ui/control_window.h"

namespace lw {

std::string effectQualityName(int q) {
  static const char* names[] = {"Draft (fastest)", "High (balanced)", "Ultra (sharpest)"};
  return names[q < 0 ? 0 : q > 2 ? 2 : q];
}

namespace {

// The questions the log-upload consent task asks on the UI queue. At shutdown the unanswered ones are run
// with every box answering "closed without an answer", so the task that waits for them can end.
struct UiQuestions {
  std::mutex mu;
  std::vector<std::shared_ptr<std::function<void()>>> pending;
  std::atomic<bool> closing{false};

  static void run(const std::shared_ptr<UiQuestions>& q, const std::shared_ptr<std::function<void()>>& slot) {
    std::function<void()> fn;
    {
      std::lock_guard lock(q->mu);
      std::erase(q->pending, slot);
      fn = std::move(*slot);
      *slot = nullptr;
    }
    if (fn) fn();
  }
  static void post(const std::shared_ptr<UiQuestions>& q, std::function<void()> fn) {
    auto slot = std::make_shared<std::function<void()>>(std::move(fn));
    {
      std::lock_guard lock(q->mu);
      if (!q->closing) {
        q->pending.push_back(slot);
        ui([q, slot] { run(q, slot); });
        return;
      }
    }
    (*slot)();  // shutting down: no box is shown, the question ends unanswered
  }
  static void closeAll(const std::shared_ptr<UiQuestions>& q) {
    q->closing = true;
    std::vector<std::shared_ptr<std::function<void()>>> left;
    {
      std::lock_guard lock(q->mu);
      left = q->pending;
    }
    for (const auto& slot : left) run(q, slot);
  }
};

// The long-lived tasks and the test workers; they end on the quit signal, which is raised on every way out.
class BackgroundTasks {
 public:
  explicit BackgroundTasks(App& a) : a_(a) {}
  ~BackgroundTasks() { stop(); }

  void spawn(std::string name, std::function<void()> fn) {
    threads_.emplace_back([name = std::move(name), fn = std::move(fn)] {
      setThreadDumpName(name);
      runGuarded(name, fn);
    });
  }

  // In order: log-upload consent with the system monitor, the UI watchdog, the update check, the
  // component update loop, the render loop.
  void start() {
    App& a = a_;
    LogSyncConfig cfg;
    cfg.dataDir = a.dataDir;
    LogSyncUI hooks;
    auto q = questions_;
    hooks.ui = [q](std::function<void()> fn) { UiQuestions::post(q, std::move(fn)); };
    hooks.yesNoDestructiveRaw = [q](const std::string& t, const std::string& x) {
      return q->closing ? 0 : yesNoDestructiveRaw(t, x);
    };
    hooks.yesNoDestructive = [q](const std::string& t, const std::string& x) {
      return !q->closing && yesNoDestructive(t, x);
    };
    // The system monitor runs beside the consent task as a task of ours, so shutdown waits for it.
    spawn("system monitor", [&a] {
      SysmonHooks h;
      h.noMonitor = [] { return settingsStore().read([](const nativeSettings& s) { return s.NoMonitor; }); };
      h.sleep = [&a](std::chrono::milliseconds d) { return !a.quit.waitFor(d); };
      SystemMonitor(std::move(h)).run();
    });
    auto sync = std::make_shared<LogSync>(cfg, std::move(hooks));
    spawn("logSyncInit", [sync] { sync->logSyncInit(); });
    spawn("ui watchdog", [&a] {
      WatchdogHooks h;
      h.sleep = [&a](std::chrono::nanoseconds d) { return !a.quit.waitFor(d); };
      UiWatchdog(std::move(h)).run();
    });
    spawn("update check", [] { autoUpdateCheck(); });
    spawn("component updates", [&a] { componentUpdateLoop(a.quit); });
    setExportRunningCheck([] { return ExportActive(); });  // the live loop stands aside while a show exports
    spawn("render", [&a] { renderLoop(a.quit); });
  }

  // GUI thread.
  void stop() {
    a_.quit.fire();
    UiQuestions::closeAll(questions_);
    for (auto& t : threads_) {
      if (t.joinable()) t.join();
    }
    threads_.clear();
  }

 private:
  App& a_;
  std::vector<std::thread> threads_;
  std::shared_ptr<UiQuestions> questions_ = std::make_shared<UiQuestions>();
};

std::string envText(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool equalFoldAscii(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// A whole number: an optional sign and decimal digits, nothing else.
std::optional<int> wholeNumber(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() == '+') return std::nullopt;
  int v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

// The test hooks that set state before the message loop (read after the background tasks start).
void applyStateTestHooks(App& a) {
  if (!envText("LW_TEST_BANNERS").empty()) {
    a.upd = std::make_shared<manifest>(manifest{"9.99.9-test"});
    calTestView v;
    v.Verdict = "BAD";
    v.Bad = true;
    v.Why = "test fixture - the camera saw 2 of 12 dots.";
    v.Next = "Re-check when the rig is open.";
    a.setLastTest(v, "");
    a.lastGoodNote = "test fixture note: the last verified-good calibration loaded.";
    if (const std::shared_ptr<Player> pl = a.pl.load()) {
      std::lock_guard lock(pl->mu);
      if (pl->P) {
        pl->P->map.badCal = true;
        pl->P->map.badWhy = "TEST fixture only - poor independent holdout accuracy";
      }
    }
    logf("TEST ONLY: LW_TEST_BANNERS set - banner states are fabricated for layout inspection, NOT real.");
  }
  const std::string page = envText("LW_START_PAGE");
  if (page.empty()) return;
  const auto& names = pageNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!equalFoldAscii(page, names[i])) continue;
    const int index = static_cast<int>(i);
    uiSt().page = index;
    logf("TEST ONLY: LW_START_PAGE=%q - booting on page %d. Rendering inspection only; no click flow is proven by "
         "this.",
         page, index);
    if (std::string run = envText("LW_START_RUN"); !run.empty()) {
      setStartRunName(run);
      logf("TEST ONLY: LW_START_RUN=%q - preselecting that saved run.", run);
    }
    if (auto scroll = wholeNumber(envText("LW_START_SCROLL"))) {
      uiSt().scroll = *scroll;
      uiSt().scrollPage = index;
      logf("TEST ONLY: LW_START_SCROLL=%d.", *scroll);
    }
    return;
  }
}

// The test hooks that run once the message loop is about to start.
void runActionTestHooks(App& a) {
  if (const std::shared_ptr<Player> pl = a.pl.load(); pl && !envText("LW_SEED_DEMO_SURFACE").empty()) {
    seedDemoSurface(*pl, a.dataDir / "content");
  }
  if (std::string v = envText("LW_EXPORT_TEST"); !v.empty()) runExportBootTest(v, a.dataDir / "content");
  if (std::string v = envText("LW_DDM_VISUAL_TEST"); !v.empty()) runDDMVisualTest(v);
  if (envText("LW_OPEN_CATALOG") == "1") {
    openGraphicsCatalog();
    logf("TEST ONLY: LW_OPEN_CATALOG=1 - catalog browser opened for rendering inspection; no click flow is proven "
         "by this.");
  }
}

void step(const GuiHooks& hooks, std::string_view name) {
  if (hooks.atStep) hooks.atStep(name);
}

// Start-up from the DPI step on, the loop and shutdown. Panics propagate to the last-chance handler.
int guiAfterHandler(App& a, const std::vector<std::string>& args, const GuiHooks& hooks, BackgroundTasks& tasks) {
  // The start-up list, once per process, before any window exists. An error means one of the fixed lists
  // is wrong.
  if (auto reg = runStartupRegistration(); !reg) {
    logf("Startup: effect registration failed: %v", reg.error());
    windowSystem().messageBox(kAppTitle, reg.error().message(), MessageBoxKind::Info);
    return 0;
  }
  registerAppHooks(a);  // before any project is loaded or saved

  setDPIAware();
  // Versions the last exit could not store in time, on the history worker.
  outlineHistoryAutosave().resumePending(a.dataDir / "native-maps");
  logf("Startup: displays + settings next.");
  step(hooks, "settings");
  a.st = loadSettings();
  if (auto s = modelStorageLoad(); !s) {
    logf("AI storage settings: %v; downloads will remain blocked until fixed", s.error());
  }
  if (lmEnableRefineDefault(a.st.LocalModels)) {
    settingsStore().update([&a](nativeSettings& s) { s.LocalModels = a.st.LocalModels; });
    logf("Mask edge refine default enabled (existing model selection kept). BiRefNet lite runs on CPU to keep GPU "
         "memory free. Missing weights still need Local AI install + self-test; until then masks keep their "
         "existing edges.");
  }
  setBeatFactor(beatSensFactor(a.st.BeatSens));
  clapSetMode(a.st.ClapTrigger);
  effectQualitySync(a.st);
  fxApplyClassicFx(a.st.ClassicFx);
  logf("Startup: settings loaded (effect quality: %s, beat-advance: %v).", effectQualityName(a.st.EffectQuality),
       a.st.BeatAdvance);

  if (auto s = ghStartupPrivateMedia(args); !s) {
    logf("Private Ferrow import failed: %v", s.error());
    windowSystem().messageBox(kAppTitle,
                              "Private Ferrow media import failed. Your previous media and shows are unchanged.\n\n" +
                                  s.error().message(),
                              MessageBoxKind::Info);
  }

  setCtlHost(makeCtlHost(a));
  ctlStart();
  logf("Startup: control socket started.");
  if (handleInstallFlags(args)) return 0;

  a.projs = findProjects(candidateDirs(a.exeDir, a.st.SourceDir));
  logf("Startup: projects scanned.");
  hmStartupPublish();

  a.mons = listMonitors();
  for (std::size_t i = 0; i < a.mons.size(); ++i) {
    const Monitor& m = a.mons[i];
    logf("Display %d: %s %dx%d at %d,%d primary=%v", i + 1, m.Name, m.W, m.H, m.X, m.Y, m.Primary);
  }
  ShowMonitorPick pick = pickShowMonitor(a.mons, a.st);
  if (pick.index >= 0) {
    logf("Show display: Display %d (%s) - %s.", pick.index + 1, a.mons[pick.index].Name, pick.reason);
  }
  {
    // Show output: the projector window and the render task reach the application through these.
    ShowOutput& out = showOutput();
    out.dataDir = a.dataDir;
    out.hooks.player = [] { return app().pl.load(); };
    out.hooks.ledFeed = [](const Frame& f, Clock::Duration interval, bool running, const std::string& scene) {
      if (auto feed = app().wledFeed.load()) feed->OfferBGRA(f.Pix, f.W, f.H, interval, running, scene);
    };
    out.mons = a.mons;
    out.selectedDisplay = pick.index;
    // Picking another display in the control window moves a live projector by the same rule as the
    // effect pages' projector test.
    out.hooks.rebind = [] { return rebindProjectorIfSelectionChanged(); };
    // Closing the projector stops what plays on it; cleanup still pending finishes in the background.
    // Opening or closing the projector window ends a capture binding and stops its rig.
    out.hooks.projectorOpened = [] { invalidateCaptureProjector(); };
    out.hooks.projectorClosing = [] {
      invalidateCaptureProjector();
      App& app0 = app();
      if (app0.services.spatialAudioStop) app0.services.spatialAudioStop("projector closed");
      if (std::shared_ptr<Player> pl = app0.pl.load()) {
        std::lock_guard lock(pl->mu);
        pumpkinSceneVoiceStopLocked(*pl);
      }
      pumpkinManualHalt("Projector closed");
    };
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
  opt.onTick = [] { playbackTick(app()); };
  opt.monitorShown = [] { return !settingsStore().read([](const nativeSettings& s) { return s.NoMonitor; }); };
  opt.closeGate = [&a] { return closeGate(a); };
  opt.onDestroyed = [&a] { runShutdown(a, [] { windowSystem().quit(0); }); };
  step(hooks, "control window");
  fillUiServices(a);
  auto ctl = buildControl(opt);
  if (!ctl) {
    windowSystem().messageBox(kAppTitle, ctl.error().message(), MessageBoxKind::Info);
    return 0;
  }
  logf("Startup: control window built.");
  controlStartupDuties(a);
  step(hooks, "control window built");
  autoOpenProjector();
  logf("Startup: auto-open check done.");

  tasks.start();
  vcStartupRestore();

  applyStateTestHooks(a);
  goTask("ensureAntigravityMCP", [] { ensureAntigravityMCP(); });
  logf("Startup: background jobs running, entering the message loop.");
  runActionTestHooks(a);
  step(hooks, "loop");

  windowSystem().runLoop();

  pumpkinStop();
  if (std::shared_ptr<Player> pl = a.pl.load()) {
    std::lock_guard lock(pl->mu);
    pumpkinSceneVoiceStopLocked(*pl);
  }
  pumpkinManualHalt("App closing");
  tasks.stop();
  // Recordings of the last saves finish before the run ends, or wait for the next start.
  outlineHistoryAutosave().stopWithin(kOutlineHistoryExitBound);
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
  if (!envText("LW_CAMTEST").empty()) {
    tasks.spawn("camera test", [&a] {
      if (a.quit.waitFor(std::chrono::seconds(3))) return;
      auto scratch = std::make_unique<App>();  // an empty application object, not the running one
      cameraTest(*scratch);
    });
  }
  if (!envText("LW_OUTLINE_FIXTURE").empty()) {
    tasks.spawn("outline fixture", [&a] {
      if (a.quit.waitFor(std::chrono::seconds(4))) return;
      zeziOutlineCheckFixtureBoot(a);
    });
  }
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
  if (std::optional<int> code = runVisionAnalyze(args, std::cout, std::cerr)) return *code;
  App& a = app();
  a.exeDir = executableDir();
  a.dataDir = dataDir();
  a.services.inform = [](const std::string& title, const std::string& text) { inform(title, text); };
  if (args.size() == 1 && args[0] == "--mcp-stdio") {
    ignoreBrokenPipe();  // a client that stops reading ends the session through its write error
    if (auto s = ctlMCPServeSession(stdin, stdout); !s) {
      std::fprintf(stderr, "MCP stdio ended: %s\n", s.error().message().c_str());
    }
    return 0;
  }
  if (handleCtlFlags(args)) return 0;
  return runGui(args, hooks);
}

}  // namespace lw
