#include "app/control_startup.h"

#include <chrono>

#include "app/app.h"
#include "app/camera_check.h"
#include "base/format.h"
#include "base/log.h"
#include "base/task.h"
#include "effects/core/fx_resolve.h"
#include "platform/dialogs.h"
#include "ui/ui_services.h"
#include "ui/ui_state.h"

namespace lw {

namespace {

constexpr std::chrono::hours kFeedEvery{6};

// Runs job on a task of its own while a.contentWG counts it.
void tracked(App& a, const char* name, std::function<void()> job) {
  a.contentWG.fetch_add(1);
  goTask(name, [&a, job = std::move(job)] {
    struct Done {
      App& a;
      ~Done() { a.contentWG.fetch_sub(1); }
    } done{a};
    job();
  });
}

}  // namespace

int pickMonSel(const std::vector<Monitor>& mons, const std::string& monitor) {
  int sel = 0;
  for (std::size_t i = 0; i < mons.size(); ++i) {
    if (mons[i].Name == monitor) {
      sel = static_cast<int>(i);
    } else if (monitor.empty() && sel == 0 && !mons[i].Primary) {
      sel = static_cast<int>(i);
    }
  }
  return sel;
}

bool packFeedAsk(const std::string& pack, long long bytes) {
  return yesNoDestructive(
      "Add content pack",
      format("The content pack %q is %d MB, more than the %d MB the app downloads by itself.\n\nDownload it now?\n\n"
             "It stays free to get later from %s.",
             pack, bytes >> 20, kPackAutoLimitBytes >> 20, kPackDownloadSite));
}

void startContentJobs(App& a, const std::filesystem::path& contentDir, Clock& clock) {
  CancelSource src;
  a.contentCancel = [src]() mutable { src.cancel(); };
  const CancelToken tok = src.token();
  UiServices::Content& c = uiServices().content;
  c.contentDir = contentDir;
  if (c.hwAutoRun) tracked(a, "seasonal media sync", [tok, contentDir, f = c.hwAutoRun] { f(tok, contentDir); });
  if (c.beatLoopsAutoRun) {
    tracked(a, "beat loop sync", [tok, contentDir, f = c.beatLoopsAutoRun] { f(tok, contentDir); });
  }
  if (a.startup.setPackFeedAsk) a.startup.setPackFeedAsk(packFeedAsk);
  const UiServices::Content::Sync feed = c.packFeedAutoRun;
  if (feed) tracked(a, "content pack feed", [tok, contentDir, feed] { feed(tok, contentDir); });
  tracked(a, "content pack feed timer", [tok, contentDir, feed, &clock] {
    while (!tok.sleepFor(kFeedEvery, clock)) {
      if (feed) feed(tok, contentDir);
    }
  });
}

void controlStartupDuties(App& a, Clock& clock) {
  uiState& ui = uiSt();
  ui.projSel = static_cast<int>(a.pickProject());
  nativeSettings st = a.settings().get();
  ui.monSel = pickMonSel(a.mons, st.Monitor);
  fxApplyClassicFx(st.ClassicFx);
  a.settings().update([](nativeSettings& s) {
    if (s.PhysGPUStartupV288) return false;
    s.PhysGPUStartupV288 = true;
    s.PhysGPU = true;
    return true;
  });
  if (a.settings().read([](const nativeSettings& s) { return s.PhysGPU; })) {
    logf("GPU mode: checking supported physics at startup; CPU remains active unless GPU benchmark passes.");
    if (a.startup.gpuSetWant) a.startup.gpuSetWant(true);
    if (a.startup.gpuBench) goTask("gpu benchmark", a.startup.gpuBench);
  }
  startContentJobs(a, a.dataDir / "content", clock);
  if (a.startup.syncShortcuts) goTask("shortcut sync", a.startup.syncShortcuts);
  cameraStartupRecall(a);
}

}  // namespace lw
