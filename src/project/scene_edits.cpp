#include "project/scene_edits.h"

#include <cmath>
#include <mutex>
#include <set>
#include <system_error>

#include "base/atomic_file.h"
#include "base/format.h"
#include "base/log.h"
#include "project/project_json.h"

namespace fs = std::filesystem;

namespace lw {

Result<std::string> encodeScenesForSave(const List<Scene>& scenes) {
  auto bytes = encodeScenes(scenes);
  if (!bytes) {
    logf("ERROR could not marshal scenes: %v", bytes.error());
    return fail(bytes.error());
  }
  return bytes;
}

Status writeScenesFile(const fs::path& sidePath, std::string_view encoded) {
  std::error_code ec;
  fs::create_directories(sidePath.parent_path(), ec);  // the write reports a failure
  Status st = writeFileAtomic(sidePath, encoded);
  if (!st) logf("ERROR could not save scenes: %v", st.error());
  return st;
}

std::size_t loadSavedScenesFile(Project& p, const fs::path& projectPath, const fs::path& sidePath) {
  if (!sidecarNewer321(projectPath, sidePath)) return 0;
  auto bytes = readFileAtomic(sidePath);
  if (!bytes) return 0;
  auto scenes = decodeScenes(*bytes);
  if (!scenes || !*scenes || (*scenes)->empty()) return 0;
  refreshRestyleSceneNames(*scenes);
  p.scenes = std::move(*scenes);
  const std::size_t n = p.scenes->size();
  logf("Loaded %d saved scenes (your edits) for this project", n);
  return n;
}

}  // namespace lw
