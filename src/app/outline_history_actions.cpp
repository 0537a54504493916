#include "app/outline_history_actions.h"

#include <openssl/rand.h>

#include <map>
#include <set>

#include "app/app.h"
#include "base/format.h"
#include "base/log.h"
#include "platform/dialogs.h"
#include "project/outline_history.h"
#include "project/outline_history_autosave.h"
#include "project/project_json.h"

namespace lw {

namespace fs = std::filesystem;

namespace {

Size2 openSceneSize(App& app) {
  const std::shared_ptr<Player> player = app.pl.load();
  if (!player) return {};
  std::lock_guard lk(player->mu);
  if (!player->P) return {};
  return {player->P->scene.w, player->P->scene.h};
}

}  // namespace

OutlineHistoryRows outlineHistoryDropData(App& app) {
  const Size2 size = openSceneSize(app);
  const fs::path folder = outlineHistoryDir(app.dataDir, app.current().Path);
  OutlineHistoryRows rows;
  if (outlineHistoryError(folder)) {
    rows.items.push_back("WARNING: last outline history save failed (see log)");
    rows.ids.emplace_back();
  }
  auto entries = listOutlineHistory(folder);
  for (const outlineHistoryEntry& e : entries) {
    rows.items.push_back(outlineHistoryLabel(e, size));
    rows.ids.push_back(e.ID);
  }
  if (entries.empty()) {
    rows.items.push_back("(no saved versions yet - edit or add an outline)");
    rows.ids.emplace_back();
  }
  return rows;
}

void outlineHistoryPick(App& app, const std::vector<std::string>& items, const std::vector<std::string>& ids, int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= items.size() || static_cast<std::size_t>(row) >= ids.size()) return;
  std::string id = ids[row], text = items[row];
  if (!id.empty()) outlineHistoryRestore(app, id, text);
}

void outlineHistoryRestore(App& app, const std::string& id, const std::string& label) {
  const NeighbourServices& sv = app.services;
  if ((sv.currentJob && !sv.currentJob().empty()) || (sv.camJobRunning && sv.camJobRunning())) {
    logf("Outline history: wait for the current camera/calibration job to finish.");
    return;
  }
  const fs::path folder = outlineHistoryDir(app.dataDir, app.current().Path);
  auto set = loadOutlineHistorySet(folder, id);
  if (!set) {
    logf("Outline history: %v", set.error());
    return;
  }
  const Size2 size = openSceneSize(app);
  std::string warn;
  if (set->Scene != size) {
    warn = format("\n\nWARNING: these were saved from a %dx%d photo and this project is %dx%d - positions WILL be "
                  "off. Check every outline after restoring.",
                  set->Scene[0], set->Scene[1], size[0], size[1]);
  }
  const std::size_t n = set->Objects ? set->Objects->size() : 0;
  const std::string question = format(
      "Add the %d outlines from \"%s\" to this project? Your current outlines stay (this ADDS the saved version; use "
      "Clear active objects first if you want only the old ones). No calibration, depth, pixel masks or scenes are "
      "restored.%s",
      n, label, warn);
  if (!yesNoDestructive("Restore this outline version?", question)) return;
  if (auto s = outlineHistoryApply(app, folder, id, *set); !s) {
    logf("Outline history: restore save failed: %v", s.error());
  } else {
    logf("Restored %d outlines from %q (added to current outlines; scenes and calibration untouched).", n, label);
  }
}

Status outlineHistoryApply(App& app, const fs::path& folder, const std::string& id, const customObjectSet& set) {
  std::set<std::string> seen;
  if (set.Objects) {
    for (const Surface& s : *set.Objects) {
      if (s.id.empty() || !seen.insert(s.id).second) return fail("history has empty/duplicate outline IDs");
    }
  }
  const std::shared_ptr<Player> shown = app.pl.load();
  if (!shown) return fail("no open project");
  Player& pl = *shown;
  std::lock_guard lk(pl.mu);
  if (!pl.P) return fail("no open project");
  Project& p = *pl.P;
  auto rollback = encodeProject(p);
  if (!rollback) {
    logf("Outline history: snapshot failed: %v", rollback.error());
    return fail(rollback.error());
  }
  unsigned char rnd[12];
  if (RAND_bytes(rnd, sizeof rnd) != 1) {
    Error e("the system random source failed");
    logf("Outline history: unique ID failed: %v", e);
    return fail(e);
  }
  std::string hex;
  for (unsigned char c : rnd) hex += format("%02x", c);

  // A fresh list, so that anyone still holding the old one is not disturbed.
  std::vector<Surface> next = p.surfaces ? *p.surfaces : std::vector<Surface>{};
  std::map<std::string, std::string> newIds;
  if (set.Objects) {
    for (std::size_t i = 0; i < set.Objects->size(); ++i) newIds[(*set.Objects)[i].id] = format("hist-%s-%d", hex, i);
    for (const Surface& src : *set.Objects) {
      Surface s = src;
      s.id = newIds[src.id];
      if (auto it = newIds.find(s.parent); it != newIds.end()) s.parent = it->second;
      if (auto it = newIds.find(s.grouped_under); it != newIds.end()) s.grouped_under = it->second;
      s.cal.reset();
      s.depth.reset();
      s.rings.clear();
      s.mask.reset();
      next.push_back(std::move(s));
    }
  }
  p.surfaces = std::move(next);
  if (pl.R) pl.R->invalidate();

  std::optional<std::string> skipped;
  if (auto now = snapshotCustomObjects(p)) {
    skipped = outlineHistoryFingerprint(*now);
    outlineHistorySkipNext(folder, *skipped);
  }
  Status saved = p.save(app.current().Path);
  if (!saved) {
    if (auto back = decodeProject(*rollback)) {
      p = std::move(*back);  // content only: the record the player holds keeps its identity
    }
    if (pl.R) pl.R->invalidate();
    if (skipped) outlineHistoryCancelSkip(folder, *skipped);
  }
  return saved;
}

}  // namespace lw
