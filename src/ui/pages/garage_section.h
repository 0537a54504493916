// The scene editor's garage section: panel shading for the one garage surface picked in the editor, with a
// manual number of panel rows and columns stored in that surface's assignment of the current scene.
// Layout and commands run on the GUI thread and touch the project only under the player's mutex.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/error.h"
#include "project/project.h"

namespace lw {

class Player;
struct widget;

inline constexpr long long kGarageToggle = 18717, kGarageRows = 18718, kGarageColumns = 18719;

struct GarageSelection {
  bool valid = false;
  std::size_t scene = 0;  // index of the current scene
  std::string surfaceID;
  Assign assign;  // a copy
};

// The garage the editor points at: the player's current scene, the surface at drop-down position
// edSurface (0 is "All surfaces", n the n-th surface), its assignment there, class "garage", type "media"
// and a media source. The caller holds the player's mutex.
GarageSelection lw30GarageSelectedLocked(const Player& pl, int edSurface);

// Appends the section's widgets at the running top y between x and x + width and advances y past it.
void lw30GarageLayout(const std::function<void(const widget&)>& draw, int x, int width, int& y, int gap);

// Acts on 18717 (panel shading on or off), 18718 (next row count) and 18719 (next column count); false for
// every other id. An invalid selection changes nothing.
bool lw30GarageCommand(long long id);

// What the section reads outside the UI: the editor's surface choice and the save of the project's scenes.
struct GarageSectionSlots {
  std::function<int()> edSurface;     // empty: 0, all surfaces
  std::function<Status()> saveScenes;  // empty: nothing is saved
};
void setGarageSectionSlots(GarageSectionSlots s);

}  // namespace lw
