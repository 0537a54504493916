// Runs an Antigravity room effect as a simulated effect: the effect paints a whole RGB picture from the
// room's depth, a signed-distance volume, a room height field and the mapped outlines; the adapter feeds
// it the engine's time and field size and copies the picture into the engine's output field.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/families/anti/room_sdf.h"
#include "effects/families/antigravity/ag_registry.h"
#include "effects/physics/phys_kinds.h"

namespace lw {

class physAg : public physSim {
 public:
  explicit physAg(AgEffectDef d) : def(std::move(d)) {}
  void reset(physEngine& e) override;
  void step(physEngine& e, double dt) override;
  void shade(physEngine& e) override;
  // Connects the engine's live room depth once it exists; until then a flat 1.5 m depth stands in.
  void ensureDepth(physEngine& e);

  std::unique_ptr<antSimulation> ants = std::make_unique<antSimulation>();
  AgEffectDef def;
  std::vector<std::array<float, 3>> buf;
  std::vector<double> knobsScratch;
  std::shared_ptr<const depthMap> depth;
  std::shared_ptr<const roomSDF> sdf;
  std::shared_ptr<const agRoomField> room;
  std::uint64_t roomLayout = 0;
  bool live = false;
};

// The registry row of an Antigravity effect.
physKind physAgKind(const AgEffectDef& def);
// Appends a row for every Antigravity effect registered now, in registry order.
void physRegisterAgKinds(physRegistry& reg);

}  // namespace lw
