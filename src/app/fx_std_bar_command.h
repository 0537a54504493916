// The standard effect-page bar's commands: test on the projector, a temporary preview, previous and next,
// stop, and add as a scene. They act on the renderer's previews, the player and the project; the page
// supplies its current effect and its status line through hooks. All of it runs on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "effects/browser/fx_std_bar.h"
#include "project/project.h"

namespace lw {

class Player;
class Renderer;

// The page's side of the bar.
struct fxStdBarHooks {
  std::function<Assign()> currentAssign;              // previews the page's current effect with its settings
  std::function<bool(std::string_view id)> ownsID;    // whether an effect id belongs to this page
  std::function<std::string()> currentName;           // display name of the current effect
  std::function<void(int step)> stepCurrent;          // -1 or +1
  std::function<std::optional<Scene>()> makeScene;    // none when no scene can be made
  std::function<void(const std::string&)> status;     // the page's status line
  std::function<void()> testOverride;                 // optional: replaces the standard test
  std::function<void()> stopOverride;                 // optional: replaces the standard stop
};

// The program's side: the player (with its renderer) and the projector window. Empty functions answer
// "not open", "the projector window is not open" and a successful save.
struct fxStdBarOutput {
  std::shared_ptr<Player> pl;
  std::function<bool()> projOpen;
  std::function<std::string()> openProjector;                      // refusal text, empty on success
  std::function<std::string()> rebindProjectorIfSelectionChanged;  // refusal text, empty on success
  std::function<Status()> saveScenes;
};

// Whether the renderer shows a preview of an effect the page does not own (a physics preview, or any
// assignment of a temporary scene preview).
bool fxStdReplacesOtherPreview(const fxStdBarHooks& hooks, Renderer& r);

// Runs the bar's command for a clicked id; false when the id is none of the bar's (the page handles it).
bool fxStdBarCommand(const fxStdBar& bar, std::int64_t id, const fxStdBarHooks& hooks, const fxStdBarOutput& out);

}  // namespace lw
