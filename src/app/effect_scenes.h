// One effect on the whole room, for the effect pages: an owned preview that shows one assignment on every
// shown, non-occluding surface until its page ends it (and that never ends anybody else's preview), and
// "add as scene", which saves the same assignment as a scene whose id and name collide with nothing.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "project/project.h"
#include "render/scene_preview.h"

namespace lw {

class Player;

// One copy of the assignment per surface that is shown and not an occluder, keyed by surface id.
std::map<std::string, Assign> effectTargetAssigns(const Project& p, const Assign& assign);

// A preview a page holds; the default value holds none. Copied freely.
struct appEffectPreview {
  std::weak_ptr<Player> player;    // the player it was started on
  std::weak_ptr<Project> project;  // the project that player held then
  scenePreviewLease scene;

  // Whether this preview is still what the projector shows, given the player the application holds now.
  bool Active(const std::shared_ptr<Player>& current) const;
  // Ends the preview; true when this call ended it, false when it had already been replaced or cleared.
  bool Release() const;
};

struct appEffectPreviewStart {
  appEffectPreview preview;
  std::string reason;  // empty exactly when the preview started
};

// Shows the assignment on every target surface as owner's scene preview, replacing any running scene or
// physics preview.
appEffectPreviewStart startAppEffectPreview(const std::shared_ptr<Player>& pl, const std::string& owner,
                                            const Assign& assign);

// Appends a scene with id family + "-" + effectID (then "-2", "-3", ... while taken) and the given name (then
// " #2", " #3", ...), and saves the project to projectPath under the player's lock. A failed save removes
// the scene again and returns the save's error.
Result<Scene> appendUniqueEffectScene(Player* pl, const std::filesystem::path& projectPath, std::string_view family,
                                      std::string_view effectID, std::string_view name, const Assign& assign);

}  // namespace lw
