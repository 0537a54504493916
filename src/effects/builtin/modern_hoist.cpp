#include "effects/builtin/modern_hoist.h"

#include <cmath>

namespace lw {

bool modernHoists(modernFx fx) {
  switch (fx) {
    case modernFx::Fireworks:
    case modernFx::Embers:
    case modernFx::Ghosts:
    case modernFx::Eyes:
    case modernFx::Witch:
    case modernFx::Stained:
    case modernFx::Lava:
    case modernFx::MoonBats:
    case modernFx::Fireflies:
    case modernFx::M2Biomechanic:
    case modernFx::M2Crystalline:
    case modernFx::M2LavaFloor:
    case modernFx::M2SolarSurface:
    case modernFx::M2Bioluminescence:
    case modernFx::M2QuantumField:
    case modernFx::M2FluidMetal:
    case modernFx::M2VolumetricFog:
    case modernFx::M2FrostedGlass:
    case modernFx::M2Aurora:
    case modernFx::Clock: return true;
    default: return false;
  }
}

bool prepareModernHoist(modernFx fx, double t, double scale, double aspect, fxClock now, modernHoistFrame& frame) {
  // Beyond these the per-pixel form answers alone: lattice ranges and sums would lose their meaning.
  if (!(std::fabs(t) < 1e9) || !(scale > 0 && scale < 1e6) || !(aspect > 0 && aspect < 1e6)) return false;
  frame.fx = fx, frame.t = t, frame.scale = scale, frame.aspect = aspect;
  switch (fx) {
    case modernFx::Fireworks: return prepareFireworks(t, aspect, frame.data.emplace<fireworksHoist>());
    case modernFx::Embers: return prepareEmbers(t, aspect, frame.data.emplace<embersHoist>());
    case modernFx::Ghosts: return prepareGhosts(t, frame.data.emplace<ghostsHoist>());
    case modernFx::Eyes: return prepareEyes(t, aspect, frame.data.emplace<eyesHoist>());
    case modernFx::Witch: return prepareWitch(t, aspect, frame.data.emplace<witchHoist>());
    case modernFx::Stained: return prepareStained(t, scale, aspect, frame.data.emplace<stainedHoist>());
    case modernFx::Lava: return prepareLava(t, frame.data.emplace<lavaHoist>());
    case modernFx::MoonBats: return prepareMoonbats(t, aspect, frame.data.emplace<moonbatsHoist>());
    case modernFx::Fireflies: return prepareFireflies(t, scale, aspect, frame.data.emplace<firefliesHoist>());
    case modernFx::M2Biomechanic:
    case modernFx::M2Crystalline:
    case modernFx::M2LavaFloor:
    case modernFx::M2SolarSurface:
      return prepareVoronoiLook(fx, t, scale, aspect, frame.data.emplace<voronoiHoist>());
    case modernFx::M2Bioluminescence:
      return prepareBioluminescence(t, scale, aspect, frame.data.emplace<bioluminescenceHoist>());
    case modernFx::M2QuantumField: return prepareQuantumField(t, frame.data.emplace<quantumFieldHoist>());
    case modernFx::M2FluidMetal: return prepareFluidMetal(t, frame.data.emplace<fluidMetalHoist>());
    case modernFx::M2VolumetricFog: return prepareVolumetricFog(t, frame.data.emplace<volumetricFogHoist>());
    case modernFx::M2FrostedGlass: return prepareFrostedGlass(t, aspect, frame.data.emplace<frostedGlassHoist>());
    case modernFx::M2Aurora: return prepareAurora(t, frame.data.emplace<auroraHoist>());
    case modernFx::Clock: return prepareClock(now, frame.data.emplace<clockHoist>());
    default: return false;
  }
}

}  // namespace lw
