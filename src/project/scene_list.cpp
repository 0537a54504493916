#include "project/scene_edits.h"

#include <cmath>
#include <mutex>
#include <set>
#include <system_error>

#include "base/format.h"

namespace fs = std::filesystem;

namespace lw {
namespace {

std::mutex& restyleMu() {
  static std::mutex m;
  return m;
}
RestyleNames& restyle() {
  static RestyleNames r;
  return r;
}

}  // namespace

fs::path scenesPath(const fs::path& dataDir, const fs::path& projectPath) {
  std::string base = projectPath.filename().string();
  std::string ext = projectPath.extension().string();
  base.resize(base.size() - ext.size());
  return dataDir / "native-maps" / (base + ".scenes.json");
}

bool sidecarNewer321(const fs::path& projectPath, const fs::path& sidePath) {
  std::error_code ec;
  auto pt = fs::last_write_time(projectPath, ec);
  if (ec) return true;
  auto st = fs::last_write_time(sidePath, ec);
  if (ec) return false;
  return st > pt;
}

void setRestyleNames(RestyleNames names) {
  std::lock_guard lk(restyleMu());
  restyle() = std::move(names);
}

void refreshRestyleSceneNames(List<Scene>& scenes) {
  RestyleNames names;
  {
    std::lock_guard lk(restyleMu());
    names = restyle();
  }
  if (!scenes || !names.count || !names.storedName || !names.label) return;
  const int count = names.count();
  for (Scene& sc : *scenes) {
    if (!sc.assign) continue;
    for (const auto& [surf, a] : *sc.assign) {
      if (a.id != "phys:restyle" || !a.phys || a.phys->vx.empty()) continue;
      const double first = a.phys->vx.front();
      if (!std::isfinite(first)) continue;
      const double t = std::trunc(first);
      if (t < 0 || t >= count) continue;
      const int idx = static_cast<int>(t);
      if (sc.name == "Restyle: " + names.storedName(idx)) sc.name = "Restyle: " + names.label(idx);
    }
  }
}

std::optional<double> adjustSceneDuration(Project& p, std::size_t index, double delta) {
  if (index >= p.sceneCount()) return std::nullopt;
  Scene& sc = (*p.scenes)[index];
  sc.duration += delta;
  if (!(sc.duration >= 5)) sc.duration = 5;  // also mends a non-finite duration
  return sc.duration;
}

std::optional<std::size_t> copySceneAsNew(Project& p, std::size_t index) {
  if (index >= p.sceneCount()) return std::nullopt;
  std::vector<Scene>& list = *p.scenes;
  std::set<std::string> ids;
  for (const Scene& s : list) ids.insert(s.id);
  std::size_t n = list.size() + 1;
  while (ids.count(format("ed%d", n))) ++n;
  const Scene& cur = list[index];
  Scene copy;
  copy.id = format("ed%d", n);
  copy.name = cur.name + " copy";
  copy.duration = cur.duration;
  copy.assign = cur.assign ? *cur.assign : std::map<std::string, Assign>{};
  list.push_back(std::move(copy));
  return list.size() - 1;
}

std::optional<std::string> deleteScene(Project& p, std::size_t index) {
  if (p.sceneCount() < 2 || index >= p.sceneCount()) return std::nullopt;
  std::string name = (*p.scenes)[index].name;
  p.scenes->erase(p.scenes->begin() + static_cast<std::ptrdiff_t>(index));
  return name;
}

}  // namespace lw
