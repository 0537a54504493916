// The Antigravity room effects as the simulated-effect adapter reaches them: effect definitions with knobs
// and a render function, the registry that holds them, the render context, the ant state, the room height
// field and the authored outline layout.
//
// Stand-in: the Antigravity family is not part of this build. The registry starts empty (effects are
// added only by registration, tests register their own), knob values are whatever was set, the room field
// is a flat height field of the asked size, and the authored layout is empty. The family replaces this
// folder's contents behind the same names.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "effects/core/fx_ctx.h"
#include "project/depth_map.h"
#include "project/project.h"

namespace lw {

struct roomSDF;  // the room's signed-distance volume (effects/families/anti)

// The ants effect's scratch state.
struct antSimulation {
  std::mutex mu;
  std::vector<std::array<double, 2>> ants;
  double lastT = 0;
};

// A room height and normal field.
struct agRoomField {
  int W = 0, H = 0;
  double Aspect = 1;
  std::vector<float> Height;
};

struct AgRenderContext {
  bool DepthSurfaceAligned = false;
  bool DepthFromScan = false;
  antSimulation* AntState = nullptr;
  int W = 0, H = 0;
  double Time = 0;
  const depthMap* Depth = nullptr;
  const roomSDF* SDF = nullptr;
  const agRoomField* Room = nullptr;
  double AudioLevel = 0;
  std::span<const double> KnobValues;
  std::vector<std::array<float, 3>>* OutputRGB = nullptr;  // W * H triples, row-major
  const void* Peeler = nullptr;
  const void* Edges = nullptr;
  std::span<const fxOutline> Layout;
};

struct AgKnobDef {
  std::string Name;
  double Min = 0, Max = 1, Default = 0, Step = 0;
  bool Toggle = false;
};

struct AgEffectDef {
  std::string ID, Name, Category, See, Algo, Needs;
  std::vector<AgKnobDef> Knobs;
  std::function<void(AgRenderContext&)> Render;
};

// Registers an effect (start-up, or a test); a later registration of the same id replaces it.
void RegisterAgEffect(AgEffectDef def);
// A copy of the registered definitions, in registration order.
std::vector<AgEffectDef> GetAgEffects();
// The effect's current knob values; empty when the id is unknown or none were set.
std::vector<double> GetAgKnobValues(const std::string& id);
void SetAgKnobValues(const std::string& id, std::vector<double> values);
// Empties the registry (tests).
void ClearAgEffectsForTesting();

// The room field of w x h; none when the size is not positive, a side exceeds 2048 or the area exceeds
// 4194304 cells.
std::shared_ptr<const agRoomField> agBuildRoomField(int w, int h, const depthMap* depth,
                                                    std::span<const fxOutline> layout, bool flag);

// The authored outline layout of an Antigravity effect on a plan's surface.
std::vector<fxOutline> agAuthoredLayout323(const Project& p, bool shared);

}  // namespace lw
