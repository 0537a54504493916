// Two simulations over the engine's collision grid: rising haze carried by a stable-fluids airflow around
// the mapped objects ("phys:airflow"), and a vine grown by space colonisation towards the objects' edges,
// ending in pulsing blooms ("phys:biophilic").
#pragma once

#include <vector>

#include "effects/families/creatures/airflow_grid.h"
#include "effects/families/creatures/biophilic_network.h"
#include "effects/physics/phys_grid.h"
#include "effects/physics/phys_kinds.h"

namespace lw {

class physAirflow : public physSim {
 public:
  void reset(physEngine& e) override;
  void step(physEngine& e, double dt) override;
  void shade(physEngine& e) override;

  AirflowGrid af;
  double t = 0;
  double puff = 0;
};

class physBiophilic : public physSim {
 public:
  void reset(physEngine& e) override;
  void step(physEngine& e, double dt) override;
  void shade(physEngine& e) override;

  BiophilicFloraNetwork net;
  double t = 0;
  double acc = 0;
  struct Bloom {
    double x = 0, y = 0;  // grid cells
  };
  std::vector<Bloom> blooms;
};

inline constexpr int kBiophilicNodeLimit = 1500;
inline constexpr int kBiophilicAttractors = 220;

// The edge points of the grid's solid cells: interior solid cells with a free neighbour to the left, right,
// above or below, as (column / w, row / h), row by row.
std::vector<SubpixelEdgePoint> physSolidEdgePoints(const physGrid& g);

// Registers the two simulation types ("physAirflow", "physBiophilic").
void physRegisterAirAndGrowth(physRegistry& reg);

}  // namespace lw
