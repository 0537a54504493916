// A simulation's configuration: built once from its registry row, the assignment's physics options, its
// two colours and its scale, every input clamped; the engine keeps it unchanged for its whole life.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/core/fx_math.h"
#include "effects/physics/phys_kinds.h"
#include "project/project.h"

namespace lw {

inline constexpr std::uint64_t kPhysDefaultSeed = 0x9e3779b97f4a7c15ULL;

struct physCfg {
  bool cpuMaterial = false;                 // run the material lighting pass after each paint
  std::string pixelOptions;                 // option text for the pixel-engine simulations
  std::vector<std::string> pixelObstacles;  // obstacle list for the pixel-engine simulations
  double amount = 1;                        // overall quantity or strength, (0, 4]
  double gravity = 1;                       // gravity multiplier, (0, 4]
  double wind = 0;                          // -1 (left) .. 1 (right)
  double fill = 0;                          // target fill level 0..0.95
  bool loop = true;                         // filling and spawning simulations start over when done
  bool boxes = false;                       // objects are open-topped containers
  bool tint = false;                        // draw in the two assignment colours
  double size = 1;                          // size multiplier, 0.4..3
  rgb c1, c2;
  std::uint64_t seed = kPhysDefaultSeed;
  std::int64_t species = 0;  // creature species choice, 0 when none
  std::string character;     // character choice
  double anchorX = 0, anchorY = 0;
  bool hi = false;          // high-quality fluid
  std::vector<double> vx;   // knob values of knob-driven families

  bool operator==(const physCfg&) const = default;
};

// Builds the configuration. params may be null (no physics options). Non-finite numbers are treated as
// absent, so a configuration never holds a NaN or an infinity.
physCfg physResolve(const physKind& kind, const Phys* params, rgb c1, rgb c2, double size);

// The printed form used to notice a changed configuration: names every field with its value, so two
// configurations print alike exactly when all their fields are equal.
std::string physCfgText(const physCfg& c);

}  // namespace lw
