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

namespace {

// Moves a saved scenes file that does not decode aside (so the next edit cannot overwrite the user's
// edits in it, and later starts do not trip over it again) and says so once.
void keepUnreadableScenesFile(const fs::path& sidePath, const Error& err) {
  std::error_code ec;
  fs::path bad = sidePath;
  if (fs::file_size(sidePath, ec) == 0 || ec) bad = fs::path(sidePath.native() + ".bak");  // the copy it came from
  const fs::path aside(sidePath.native() + ".corrupt");
  fs::rename(bad, aside, ec);
  if (ec) {
    logf("ERROR the saved scenes file %s could not be read (%v) - the project's own scenes are used.",
         sidePath.filename().string(), err);
    return;
  }
  logf("ERROR the saved scenes file %s could not be read (%v) - the project's own scenes are used; the bad copy is "
       "kept as %s.",
       sidePath.filename().string(), err, aside.filename().string());
}

}  // namespace

std::size_t loadSavedScenesFile(Project& p, const fs::path& projectPath, const fs::path& sidePath) {
  if (!sidecarNewer321(projectPath, sidePath)) return 0;
  auto bytes = readFileAtomic(sidePath);
  if (!bytes) return 0;
  auto scenes = decodeScenes(*bytes);
  if (!scenes) {
    keepUnreadableScenesFile(sidePath, scenes.error());
    return 0;
  }
  if (!*scenes || (*scenes)->empty()) return 0;
  refreshRestyleSceneNames(*scenes);
  p.scenes = std::move(*scenes);
  const std::size_t n = p.scenes->size();
  logf("Loaded %d saved scenes (your edits) for this project", n);
  return n;
}

}  // namespace lw
