// The simulated-effect registry: the ordered simulation kinds that every "phys:" effect id resolves
// against (first exact match wins). Start-up puts the engine's 40 kinds and the 11 play kinds here; the
// families append more during their registration steps. Frozen with the catalogue.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/catalog/fx_catalog.h"
#include "effects/physics/phys_sim.h"

namespace lw {

struct physKind {
  std::string id;    // always begins "phys:"
  std::string name;
  std::string tags;  // begins with the word "physics"
  double fill = 0;   // default fill level 0..1; 0: the kind has no fill level
  bool boxes = false;
  std::function<std::unique_ptr<physSim>()> mk;  // a fresh simulation in its zero state on every call
};

class PhysKinds {
 public:
  void append(physKind k);
  void freeze() { frozen_ = true; }
  const std::vector<physKind>& rows() const { return rows_; }
  std::size_t size() const { return rows_.size(); }
  const physKind* find(std::string_view id) const;

 private:
  std::vector<physKind> rows_;
  bool frozen_ = false;
};

// The program's registry, filled and frozen at start-up.
const PhysKinds& physKinds();
PhysKinds& physKindsForStartup();
const physKind* physKindOf(std::string_view id);

// The engine's 40 kinds followed by the 11 play kinds, in their fixed order.
std::vector<physKind> physInitialKinds();

// One catalogue row per kind, in registry order, id, name and tags copied unchanged.
std::vector<fxInfo> buildPhysCatalog(const PhysKinds& kinds);

}  // namespace lw
