// The simulation interface of the physics effect engine, as far as the registry needs it today.
//
// Stand-in: the engine itself (its simulation types, reset/shade/step) is not built yet. Until it is, a
// registry row's constructor makes a physStandInSim that records which simulation type and which variant
// the row asks for, so the registry's rows can be built and checked. The engine replaces the constructors.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace lw {

class physSim {
 public:
  virtual ~physSim() = default;
};

struct physStandInSim : physSim {
  std::string type;                // e.g. "physFluid"
  std::vector<std::string> flags;  // boolean variant fields set to true, e.g. {"lava", "lake"}
  std::string v;                   // the play simulations' variant text, e.g. "pumpkins"
};

}  // namespace lw
