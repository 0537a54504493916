#include "app/playback_wiring.h"

#include <mutex>

#include "app/app.h"
#include "base/log.h"
#include "render/projector_window.h"
#include "render/show_output.h"
#include "show/automation/bright_auto.h"
#include "show/timeline/show_trims.h"
#include "show/timeline/titles.h"

namespace lw {

PlaybackState& playbackState() {
  static PlaybackState* s = new PlaybackState;
  return *s;
}

bool resumeShowAtStart(App& a) {
  std::shared_ptr<Player> pl = a.pl.load();
  if (!pl) return false;
  std::vector<Scene> scenes;
  {
    std::lock_guard lk(pl->mu);
    if (!pl->P) return false;
    if (pl->P->scenes) scenes = *pl->P->scenes;
  }
  const std::string path = a.current().Path.string();
  const std::string remembered = a.settings().read([&](const nativeSettings& st) {
    const auto it = st.LastScene.find(path);
    return it == st.LastScene.end() ? std::string() : it->second;
  });
  const auto [idx, found, ok] = pickResumeScene(scenes, remembered);
  if (!ok) return false;
  startShowAt(*pl, found ? static_cast<std::int64_t>(idx) : -1);
  if (!found) logf("Startup: no remembered scene on record for this project - resumed from the first enabled scene.");
  return true;
}

void recordLastScene(App& a) {
  std::shared_ptr<Player> pl = a.pl.load();
  const std::string path = a.current().Path.string();
  if (!pl || path.empty()) return;
  const std::size_t i = pl->State().index;
  std::string id;
  {
    std::lock_guard lk(pl->mu);
    if (!pl->P) return;
    if (i < pl->P->sceneCount()) id = (*pl->P->scenes)[i].id;
  }
  if (id.empty()) return;
  const bool known = a.settings().read([&](const nativeSettings& st) {
    const auto it = st.LastScene.find(path);
    return it != st.LastScene.end() && it->second == id;
  });
  if (known) return;
  a.st.LastScene[path] = id;
  a.settings().update([&](nativeSettings& st) { st.LastScene[path] = id; });
}

void startShowGuarded(App& a) {
  std::shared_ptr<Player> pl = a.pl.load();
  bool project = false, uncalibrated = false;
  std::shared_ptr<Project> p;
  if (pl) {
    std::lock_guard lk(pl->mu);
    project = pl->P != nullptr;
    p = pl->P;
    uncalibrated = uncalibratedShow(pl->P.get());
  }
  if (!project) {
    logf("Show: open a project first.");
    return;
  }
  a.warnOutlinesCam(p.get(), a.current().Path);
  if (uncalibrated) {
    logf("Show: no calibration. Displaying current outlines in normalized projector space, fit UNVERIFIED. No "
         "calibration prompt or automatic measurement blocks Play.");
  }
  startShow(*pl);
}

void registerPlaybackHooks(App& a) {
  updatePlayerServices([](PlayerServices& s) {
    s.titleOverlay = [](Frame& f, const Scene& sc, double t) { sceneTitleOverlay(f, sc, t); };
    s.applyBrightAutoFinal = [](Renderer& r, Frame& f, double t) { applyBrightAutoFinal(r, f, t); };
    s.beatDropDetected = [] { return beatDropDetected(realClock()); };
  });

  PlaybackState& ps = playbackState();
  ps.pictures = std::make_unique<ShowPictures>(a.dataDir);
  ShowOutput& out = showOutput();
  out.hooks.resumeShow = [] { return resumeShowAtStart(app()); };
  out.hooks.recordLastScene = [] { recordLastScene(app()); };
  // The timelapse interval is read once per frame from the settings store without copying the record.
  out.hooks.afterRender = [](const Frame& f) {
    const int every = app().settings().read([](const nativeSettings& st) { return st.TimelapseSec; });
    const Clock::WallTime now = realClock().wallNow();
    playbackState().pictures->afterFrame(f, every, now, localOf(now));
  };
}

void playbackTick(App& a) {
  PlaybackState& ps = playbackState();
  std::shared_ptr<Player> pl = a.pl.load();
  ShowOutput& out = showOutput();
  auto openIfClosed = [&out] {
    if (!out.proj.load()) openProjector(out);
  };
  if (schedDue(ps.sched, realClock().wallNow())) {
    openIfClosed();
    if (pl) startShow(*pl);
    else logf("Show: open a project first.");
  }
  ps.night.tick(a.st, pl.get(), localOf(realClock().wallNow()), openIfClosed);
  if (pl) onceTick(*pl, ps.preview);
}

}  // namespace lw
