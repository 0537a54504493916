#include "project/project_store.h"

#include <cmath>
#include <set>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/atomic_file.h"
#include "base/format.h"
#include "base/hook_slot.h"
#include "base/log.h"
#include "project/project_json.h"

namespace lw {
namespace {

struct SaveHooks {
  ProjectHook preEncode;
  ProjectHook postEncode;
  PostSaveHook postSave;
};

HookSlot<SaveHooks>& hooks() {
  static HookSlot<SaveHooks> s;
  return s;
}

// Replaces one of the hooks; the save lock keeps two setters from losing each other's change.
void changeHooks(const std::function<void(SaveHooks&)>& change) {
  std::lock_guard lk(projectSaveLock());
  SaveHooks h = *hooks().get();
  change(h);
  hooks().set(std::move(h));
}

struct DeactivationStash {
  std::uint64_t proj = 0;  // identity of the live project record; 0 when empty
  std::string mapJSON;
  std::string surfsJSON;
};

std::mutex& stashLock() {
  static std::mutex m;
  return m;
}

DeactivationStash& stash() {
  static DeactivationStash s;
  return s;
}

// Project files that were found corrupt and loaded from their .bak copy. The next save of such a file
// removes it first, so the atomic writer's backup step never copies it over the only good copy.
struct CorruptFiles {
  std::mutex mu;
  std::set<std::string> paths;
};

CorruptFiles& corruptFiles() {
  static CorruptFiles c;
  return c;
}

std::string fileKey(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(path, ec);
  return (ec ? path : abs).lexically_normal().string();
}

void noteCorrupt(const std::filesystem::path& path) {
  std::lock_guard lk(corruptFiles().mu);
  corruptFiles().paths.insert(fileKey(path));
}

// Called with the save lock held, just before a write of path.
void dropCorruptMain(const std::filesystem::path& path) {
  std::lock_guard lk(corruptFiles().mu);
  if (corruptFiles().paths.erase(fileKey(path)) > 0) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
}

bool samePoints(const Points& a, const Points& b) {
  std::size_t na = a ? a->size() : 0;
  std::size_t nb = b ? b->size() : 0;
  if (na != nb) return false;
  for (std::size_t i = 0; i < na; ++i) {
    // Plain == so that NaN never compares equal.
    if (!((*a)[i][0] == (*b)[i][0]) || !((*a)[i][1] == (*b)[i][1])) return false;
  }
  return true;
}

}  // namespace

std::mutex& projectSaveLock() {
  static std::mutex m;
  return m;
}

void setPreEncodeHook(ProjectHook h) {
  changeHooks([&](SaveHooks& s) { s.preEncode = std::move(h); });
}
void setPostEncodeHook(ProjectHook h) {
  changeHooks([&](SaveHooks& s) { s.postEncode = std::move(h); });
}
void setPostSaveHook(PostSaveHook h) {
  changeHooks([&](SaveHooks& s) { s.postSave = std::move(h); });
}

void fillProjectDefaults(Project& p) {
  if (p.map.projRes[0] == 0) p.map.projRes = {1920, 1080};
  if (p.map.sigma == 0) p.map.sigma = 0.3;
  if (p.playlist.crossfade == 0) p.playlist.crossfade = 1.5;
  if (p.output.brightness == 0) p.output.brightness = 1;
  if (p.output.gamma == 0) p.output.gamma = 1;
  if (p.scenes) {
    for (Scene& s : *p.scenes) {
      if (s.duration <= 0) s.duration = 120;
    }
  }
}

Result<Project> loadProject(const std::filesystem::path& path) {
  auto bytes = readFileAtomic(path);
  if (!bytes) return fail(bytes.error());
  auto proj = decodeProject(*bytes);
  if (!proj) {
    std::filesystem::path bak = path;
    bak += ".bak";
    auto bakBytes = readFileAtomic(bak);
    if (!bakBytes || bakBytes->empty()) return fail(proj.error());
    auto fromBak = decodeProject(*bakBytes);
    if (!fromBak) return fail(proj.error());
    logf("NOTE: the project file was corrupt - recovered the last good copy (.bak).");
    noteCorrupt(path);
    proj = std::move(fromBak);
  }
  fillProjectDefaults(*proj);
  return proj;
}

Status Project::save(const std::filesystem::path& path) {
  std::lock_guard lk(projectSaveLock());
  const std::shared_ptr<const SaveHooks> held = hooks().get();
  const SaveHooks& h = *held;
  if (h.preEncode) h.preEncode(*this);
  Result<std::string> bytes;
  {
    std::optional<Project> copy = authoritativeForSave(*this);
    bytes = encodeProject(copy ? *copy : *this);
  }
  if (h.postEncode) h.postEncode(*this);
  if (!bytes) return fail(bytes.error());
  auto saved = std::make_shared<const std::string>(std::move(*bytes));
  dropCorruptMain(path);
  Status written = writeFileAtomic(path, *saved);
  if (h.postSave) h.postSave(saved, path, written);
  return written;
}

bool sameSurfaceGeometry(const Points& poly, const Points& quad, const Points& otherPoly, const Points& otherQuad) {
  return samePoints(poly, otherPoly) && samePoints(quad, otherQuad);
}

bool deactivatedShape(const Project* p) {
  if (p == nullptr) return false;
  if (p->map.mode != "identity" || p->map.pairs.has_value() || p->map.local) return false;
  if (p->surfaces) {
    for (const Surface& s : *p->surfaces) {
      if (s.cal) return false;
    }
  }
  return true;
}

void stashDeactivatedMap(const Project* p) {
  if (p == nullptr) return;
  auto mapJSON = encodeMap(p->map);
  if (!mapJSON) {
    logf("ERROR stashing the deactivated map: %v - later saves this session can persist the session-local identity.",
         mapJSON.error());
    return;
  }
  auto surfsJSON = encodeSurfaces(p->surfaces);
  if (!surfsJSON) {
    logf("ERROR stashing the deactivated surface calibrations: %v - later saves this session can persist the "
         "session-local identity.",
         surfsJSON.error());
    return;
  }
  std::lock_guard lk(stashLock());
  stash() = DeactivationStash{p->ident.value(), std::move(*mapJSON), std::move(*surfsJSON)};
}

void deactivateProjectMapping(Project& p) {
  stashDeactivatedMap(&p);
  p.map.mode = "identity";
  p.map.pairs.reset();
  p.map.local = false;
  if (p.surfaces) {
    for (Surface& s : *p.surfaces) s.cal.reset();
  }
}

bool deactivationStashHeldBy(const Project& p) {
  std::lock_guard lk(stashLock());
  return stash().proj == p.ident.value();
}

void dropDeactivationStash(const Project& p) {
  std::lock_guard lk(stashLock());
  if (stash().proj == p.ident.value()) stash() = DeactivationStash{};
}

std::optional<Project> authoritativeForSave(const Project& p) {
  std::string mapJSON, surfsJSON;
  {
    std::lock_guard lk(stashLock());
    DeactivationStash& st = stash();
    if (st.proj == p.ident.value() && !deactivatedShape(&p)) st = DeactivationStash{};
    if (st.proj == 0 || st.proj != p.ident.value()) return std::nullopt;
    mapJSON = st.mapJSON;
    surfsJSON = st.surfsJSON;
  }
  auto map = decodeMap(mapJSON);
  if (!map) {
    logf("ERROR reading the stashed map for save: %v - saving the live project as-is.", map.error());
    return std::nullopt;
  }
  auto surfs = decodeSurfaces(surfsJSON);
  if (!surfs) {
    logf("ERROR reading the stashed surface calibrations for save: %v - saving the live project as-is.",
         surfs.error());
    return std::nullopt;
  }
  std::unordered_map<std::string, const Surface*> byId;
  if (*surfs) {
    for (const Surface& s : **surfs) byId[s.id] = &s;  // a repeated id: the later surface wins
  }
  Project copy = p;
  copy.map = std::move(*map);
  if (copy.surfaces) {
    for (Surface& s : *copy.surfaces) {
      auto it = byId.find(s.id);
      if (it == byId.end()) continue;
      const Surface& old = *it->second;
      if (sameSurfaceGeometry(s.poly, s.quad, old.poly, old.quad)) {
        s.cal = old.cal;
      } else {
        logf("Deactivation stash: %s changed shape since the deactivation (or its ID was reused) - its old "
             "per-surface calibration is not carried onto this save.",
             s.id);
      }
    }
  }
  return copy;
}

}  // namespace lw
