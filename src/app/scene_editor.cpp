#include <set>
#include <system_error>

#include "app/app.h"
#include "base/checked_cast.h"
#include "base/log.h"
#include "project/copy_pictures.h"
#include "project/scene_edits.h"
#include "render/beat_loop.h"

namespace fs = std::filesystem;

namespace lw {
namespace {

struct PaletteEntry {
  const char* colour;
  const char* name;
};
constexpr PaletteEntry kPalette[8] = {
    {"#ff9a2e", "Warm orange"}, {"#40ff70", "Bright green"}, {"#a24bff", "Purple"}, {"#5aa0ff", "Blue"},
    {"#ffffff", "White"},       {"#ff2a2a", "Red"},          {"#40ffd0", "Teal"},   {"#ffe060", "Candle yellow"},
};

std::size_t wrapIndex(int i, std::size_t n) {
  const auto m = static_cast<std::int64_t>(n);
  return static_cast<std::size_t>(((static_cast<std::int64_t>(i) % m) + m) % m);
}

}  // namespace

bool defaultIsVideoName(const std::string& name) {
  std::string ext = fs::path(name).extension().string();
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext == ".webm" || ext == ".mp4" || ext == ".m4v" || ext == ".mov";
}

Assign effectParams(int speedIdx, int scaleIdx, int intenIdx, int angleIdx, bool reverse, Assign a) {
  static constexpr double speeds[] = {1, 0.5, 0.75, 1.5};
  static constexpr double scales[] = {1, 0.6, 1.6, 2.4};
  static constexpr double intens[] = {1, 0.7, 0.4};
  static constexpr double angles[] = {0, 45, 90, 135, 180, 225, 270, 315};
  auto pick = [](const auto& table, int i) {
    const int n = static_cast<int>(std::size(table));
    return (i >= 0 && i < n) ? table[i] : table[0];
  };
  a.speed = pick(speeds, speedIdx);
  a.scale = pick(scales, scaleIdx);
  a.inten = pick(intens, intenIdx);
  a.angle = pick(angles, angleIdx);
  a.reverse = reverse;
  return a;
}

Status saveScenesFor(Player& pl, const fs::path& dataDir, const fs::path& projectPath) {
  Result<std::string> bytes;
  {
    std::lock_guard lk(pl.mu);
    bytes = encodeScenesForSave(pl.P ? pl.P->scenes : List<Scene>{});
  }
  if (!bytes) return fail(bytes.error());
  return writeScenesFile(scenesPath(dataDir, projectPath), *bytes);
}

Status App::saveScenes() {
  const std::shared_ptr<Player> player = pl.load();
  // Without a shown project (a placeholder player) there is no side file to write.
  const fs::path path = current().Path;
  if (!player || path.empty()) return {};
  return saveScenesFor(*player, dataDir, path);
}

void App::loadSavedScenes(Project& p, const fs::path& projectPath) {
  loadSavedScenesFile(p, projectPath, scenesPath(dataDir, projectPath));
}

std::vector<fxChoice> App::editChoices() {
  const std::shared_ptr<Player> player = pl.load();
  if (!player) return editChoicesLocked();
  std::lock_guard lk(player->mu);
  return editChoicesLocked();
}

std::vector<fxChoice> App::editChoicesLocked() {
  const std::shared_ptr<Player> player = pl.load();
  std::vector<fxChoice> out;
  if (services.catalogue) {
    for (const fxInfo& f : services.catalogue()) {
      if (services.releaseHiddenPhysID && services.releaseHiddenPhysID(f.id)) continue;
      out.push_back({f.id, f.name});
    }
  }
  if (services.seasonFilterChoices) out = services.seasonFilterChoices(std::move(out));
  auto isVideo = services.isVideoName ? services.isVideoName : defaultIsVideoName;
  std::vector<fs::path> folders;
  if (player && player->R && !player->R->ContentDir().empty()) folders.push_back(player->R->ContentDir());
  if (fs::path shared = sharedContentDir(); !shared.empty()) folders.push_back(shared);
  std::set<std::string> seen;
  for (const fs::path& dir : folders) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code dec;
      if (it->is_directory(dec)) continue;
      const std::string name = it->path().filename().string();
      if (!isVideo(name)) continue;
      if (!seen.insert(name).second) continue;
      if (services.seasonFileOK && !services.seasonFileOK(dir, name)) continue;
      const bool beat = isBeatLoopName(name);
      out.push_back({"video:" + name, (beat ? "Beat loop (plays in time with the music): "
                                            : "Personal video (season untagged): ") + name});
    }
  }
  return out;
}

void App::edPin() {
  const std::shared_ptr<Player> player = pl.load();
  if (!player) return;
  std::lock_guard lk(player->mu);
  ++player->controlGen;
  player->pinned = true;
  player->pinnedByCue = false;
}

void App::edApply() {
  const std::shared_ptr<Player> player = pl.load();
  if (!player) return;
  const std::size_t index = player->State().index;
  std::string sceneName, label;
  const PaletteEntry& colour = kPalette[wrapIndex(editor.palette, 8)];
  int count = 0;
  {
    std::lock_guard lk(player->mu);
    if (!player->P || index >= player->P->sceneCount()) return;
    Scene& sc = (*player->P->scenes)[index];
    if (!sc.assign) sc.assign.emplace();
    std::vector<fxChoice> choices = editChoicesLocked();
    if (choices.empty()) return;
    const fxChoice& choice = choices[wrapIndex(editor.choice, choices.size())];
    label = choice.name;
    const bool video = choice.id.rfind("video:", 0) == 0;
    if (player->P->surfaces) {
      int pos = 0;
      for (const Surface& s : *player->P->surfaces) {
        ++pos;
        if (editor.surface != 0 && editor.surface != pos) continue;
        Assign a;
        if (video) {
          const std::string file = choice.id.substr(6);
          a.type = "media";
          a.scale = a.speed = a.inten = 1;
          a.src = MediaSrc{"video", file, ""};
          a.fit = isBeatLoopName(file) ? "beatloop" : "cover";
        } else {
          a.type = "fx";
          a.id = choice.id;
          a.c1 = colour.colour;
          a.c2 = "#000000";
          a = effectParams(editor.speed, editor.scale, editor.inten, editor.angle, editor.reverse, std::move(a));
        }
        (*sc.assign)[s.id] = std::move(a);
        ++count;
      }
    }
    player->projectEditedLocked();
    if (player->R) player->R->invalidate();
    sceneName = sc.name;
  }
  edPin();
  (void)saveScenes();
  logf("Scene \"%s\": %s in %s on %d surface(s). Saved.", sceneName, label, colour.name, count);
}

void App::edDur(double delta) {
  const std::shared_ptr<Player> player = pl.load();
  if (!player) return;
  const std::size_t index = player->State().index;
  {
    std::lock_guard lk(player->mu);
    if (player->P) {
      player->projectEditedLocked();
      if (auto d = adjustSceneDuration(*player->P, index, delta)) {
        logf("Scene \"%s\" now lasts %d s.", (*player->P->scenes)[index].name, truncToI64(*d));
      }
    }
  }
  (void)saveScenes();
}

void App::edNew() {
  const std::shared_ptr<Player> player = pl.load();
  if (!player) return;
  const std::size_t index = player->State().index;
  std::size_t made = 0;
  std::string name;
  {
    std::lock_guard lk(player->mu);
    if (!player->P) return;
    player->projectEditedLocked();
    auto at = copySceneAsNew(*player->P, index);
    if (!at) return;
    made = *at;
    name = (*player->P->scenes)[made].name;
  }
  player->Select(static_cast<std::int64_t>(made));
  edPin();
  (void)saveScenes();
  logf("Made \"%s\". Pick an effect and press Apply to change it.", name);
}

void App::edDel() {
  const std::shared_ptr<Player> player = pl.load();
  if (!player) return;
  const std::size_t index = player->State().index;
  std::optional<std::string> removed;
  {
    std::lock_guard lk(player->mu);
    player->projectEditedLocked();
    if (player->P) removed = deleteScene(*player->P, index);
  }
  if (!removed) {
    logf("Cannot delete the only scene.");
    return;
  }
  player->Select(static_cast<std::int64_t>(index));
  (void)saveScenes();
  logf("Deleted scene \"%s\" (saved).", *removed);
}

void App::copyPictures() {
  const projEntry entry = current();
  auto isVideo = services.isVideoName ? services.isVideoName : defaultIsVideoName;
  try {
    copyPicturesInto(entry.Content, dataDir / "content", isVideo);
  } catch (const std::exception& e) {
    logf("PANIC in copy pictures: %v", e.what());
  }
}

}  // namespace lw
