#include "app/fx_std_bar_command.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "effects/families/living/living_scenes.h"
#include "effects/physics/phys_stopped.h"
#include "render/player.h"
#include "render/renderer.h"

namespace lw {
namespace {

bool owns(const fxStdBarHooks& h, std::string_view id) { return h.ownsID && h.ownsID(id); }
std::string nameOf(const fxStdBarHooks& h) { return h.currentName ? h.currentName() : std::string(); }
void say(const fxStdBarHooks& h, const std::string& text) {
  if (h.status) h.status(text);
}

struct previews {
  Assign phys;
  ScenePreview scene;
};

previews previewsOf(Renderer& r) {
  std::lock_guard lk(r.spatialOutputMu);
  return {r.physPreview, r.scenePreview};
}

// Drops the scene preview's assignments whose effect the predicate picks; sets the rest again under the
// same owner when any was dropped.
template <class Pred>
void trimScenePreview(Renderer& r, const ScenePreview& sp, Pred drop) {
  if (sp.assigns.empty()) return;
  std::map<std::string, Assign> keep;
  for (const auto& [surface, a] : sp.assigns) {
    if (!drop(a.id)) keep.emplace(surface, a);
  }
  if (keep.size() != sp.assigns.size()) r.SetScenePreviewLeased(sp.owner, std::move(keep));
}

void showPreview(Player& pl, const Assign& a) {
  physStopped.store(false);
  std::lock_guard lk(pl.mu);
  pl.R->SetPhysPreview(a);
}

void runTest(const fxStdBarHooks& h, const fxStdBarOutput& out) {
  if (h.testOverride) {
    h.testOverride();
    return;
  }
  const Assign a = h.currentAssign ? h.currentAssign() : Assign{};
  const bool replaced = fxStdReplacesOtherPreview(h, *out.pl->R);
  showPreview(*out.pl, a);
  std::string why;
  if (out.projOpen && out.projOpen()) {
    if (out.rebindProjectorIfSelectionChanged) why = out.rebindProjectorIfSelectionChanged();
  } else {
    why = out.openProjector ? out.openProjector() : std::string("the projector window is not open");
  }
  const std::string name = nameOf(h);
  const bool open = out.projOpen && out.projOpen();
  if (!why.empty() || !open) {
    std::string s = "Preview of " + name + " started, but the projector did not open: " +
                    (why.empty() ? std::string("the projector window is not open") : why) + ".";
    if (replaced) s += " This replaced another tab's temporary preview.";
    say(h, s + " Nothing saved.");
  } else if (replaced) {
    say(h, "Testing " + name + " on the selected projector. This replaced another tab's temporary preview; nothing saved.");
  } else {
    say(h, "Testing " + name + " on the selected projector. Stop preview cancels; nothing saved.");
  }
}

void runPreview(const fxStdBarHooks& h, const fxStdBarOutput& out) {
  Renderer& r = *out.pl->R;
  const previews pv = previewsOf(r);
  if (!pv.phys.id.empty() && owns(h, pv.phys.id)) {
    std::lock_guard lk(out.pl->mu);
    r.SetPhysPreview(Assign{});
    say(h, "Preview ended. Nothing saved.");
    return;
  }
  const bool replaced = fxStdReplacesOtherPreview(h, r);
  const Assign a = h.currentAssign ? h.currentAssign() : Assign{};
  showPreview(*out.pl, a);
  const std::string name = nameOf(h);
  if (replaced) {
    say(h, "Temporary preview of " + name + " started. This replaced another tab's temporary preview; nothing saved.");
  } else {
    say(h, "Temporary preview of " + name +
               " started - nothing saved. It renders wherever the current output is shown, including an "
               "already-open projector.");
  }
}

void runStop(const fxStdBar& bar, const fxStdBarHooks& h, const fxStdBarOutput& out) {
  if (h.stopOverride) {
    h.stopOverride();
    return;
  }
  Player& pl = *out.pl;
  Renderer& r = *pl.R;
  const previews pv = previewsOf(r);
  if (!pv.phys.id.empty() && owns(h, pv.phys.id)) {
    std::lock_guard lk(pl.mu);
    r.SetPhysPreview(Assign{});
  }
  trimScenePreview(r, pv.scene, [&](std::string_view id) { return owns(h, id); });
  bool showsOurs = false;
  {
    std::lock_guard lk(pl.mu);
    if (pl.P && pl.idx < pl.P->sceneCount()) {
      const Scene& sc = (*pl.P->scenes)[pl.idx];
      if (sc.assign) {
        for (const auto& [surface, a] : *sc.assign) showsOurs = showsOurs || owns(h, a.id);
      }
    }
  }
  if (showsOurs && bar.StopPausesScene) {
    pl.SetPaused(true);
    pl.SetBlackout(true);
  }
  say(h, "Preview stopped.");
}

void runAdd(const fxStdBarHooks& h, const fxStdBarOutput& out) {
  std::optional<Scene> made = h.makeScene ? h.makeScene() : std::nullopt;
  if (!made) return;
  Player& pl = *out.pl;
  std::set<std::string, std::less<>> ids;
  if (made->assign) {
    for (const auto& [surface, a] : *made->assign) ids.insert(a.id);
  }
  const std::string sceneName = made->name;
  std::size_t index = 0;
  {
    std::lock_guard lk(pl.mu);
    if (!pl.P) pl.P = std::make_shared<Project>();
    index = livingPutScene(*pl.P, std::move(*made));
    pl.projectEditedLocked();
    pl.R->invalidate();
  }
  // Selecting a scene ends any temporary scene preview, so what was showing is noted first: the preview's
  // assignments of other effects keep running, only the matching ones are handed off to the scene.
  Renderer& r = *pl.R;
  const previews before = previewsOf(r);
  pl.Select(static_cast<std::int64_t>(index));
  const previews pv = previewsOf(r);
  if (!pv.phys.id.empty() && ids.contains(pv.phys.id)) {
    std::lock_guard lk(pl.mu);
    r.SetPhysPreview(Assign{});
  }
  std::map<std::string, Assign> keep;
  for (const auto& [surface, a] : before.scene.assigns) {
    if (!ids.contains(a.id)) keep.emplace(surface, a);
  }
  if (!before.scene.assigns.empty() && (keep.size() != before.scene.assigns.size() || pv.scene.assigns.empty())) {
    r.SetScenePreviewLeased(before.scene.owner, std::move(keep));
  }
  pl.SetPaused(false);
  pl.SetBlackout(false);
  physStopped.store(false);
  Status saved = out.saveScenes ? out.saveScenes() : Status{};
  if (!saved) {
    say(h, sceneName + " added and selected, but NOT saved to disk: " + saved.error().message());
  } else {
    say(h, sceneName + " saved and selected. Matching preview handed off.");
  }
}

}  // namespace

bool fxStdReplacesOtherPreview(const fxStdBarHooks& hooks, Renderer& r) {
  const previews pv = previewsOf(r);
  for (const auto& [surface, a] : pv.scene.assigns) {
    if (!owns(hooks, a.id)) return true;
  }
  return !pv.phys.id.empty() && !owns(hooks, pv.phys.id);
}

bool fxStdBarCommand(const fxStdBar& bar, std::int64_t id, const fxStdBarHooks& hooks, const fxStdBarOutput& out) {
  if (id == 0) return false;
  const bool test = id == bar.TestID, preview = id == bar.PreviewID, prev = id == bar.PrevID,
             next = id == bar.NextID, stop = id == bar.StopID, add = id == bar.AddID;
  if (!test && !preview && !prev && !next && !stop && !add) return false;
  if (!out.pl || !out.pl->R) return true;
  if (test) {
    runTest(hooks, out);
  } else if (preview) {
    runPreview(hooks, out);
  } else if (prev || next) {
    if (hooks.stepCurrent) hooks.stepCurrent(prev ? -1 : +1);
    if (bar.TestID != 0) return fxStdBarCommand(bar, bar.TestID, hooks, out);
  } else if (stop) {
    runStop(bar, hooks, out);
  } else {
    runAdd(hooks, out);
  }
  return true;
}

}  // namespace lw
