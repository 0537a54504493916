// The Zever family's start-up content: 30 wildlife rows and 19 extra rows written out as data, how they
// become effect definitions, the family's effect lists and id map, and the shared Zever audio bus.
// The pictures and sounds themselves (animal renderer, sound generators, extra patterns) are the
// family's own and are attached to the definitions when the family is built.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/core/fx_catalog.h"

namespace lw {

struct fxCtx;

using zeverRGB = std::array<double, 3>;

struct animalVisualStyle {
  int Kind = 0;  // 0 swimmers, 1 four-legged, 2 birds/bats/climbers, 3 serpent, 4 herds, 5 pond/insect chorus
  zeverRGB Primary{}, Secondary{}, Outline{};
  double Scale = 0, Clearance = 0, Speed = 0;
};

struct ZeverAnimalRow {
  std::string_view ID, Name, ObjectTarget, VisualDesc, AudioDesc;
  animalVisualStyle style;
};

struct ZeverExtraRow {
  std::string_view ID, Name, ObjectTarget, VisualDesc, AudioDesc;
  int Pattern = 0;     // 0..18
  double Tone = 0;     // Hz
  double Speed = 0;    // time factor of the pattern and the sound's modulation rate
  int Detail = 0;      // the pattern's count parameter
  zeverRGB Glow{}, Base{};
};

std::span<const ZeverAnimalRow> zeverAnimalRows();
std::span<const ZeverExtraRow> zeverExtraRows();

// An extra effect's pixel: the base colour blended towards the glow colour by the pattern intensity
// (exactly the base at 0 and exactly the glow at 1).
zeverRGB zeverExtraColour(const ZeverExtraRow& row, double intensity);

struct zeverVec3 {
  double x = 0, y = 0, z = 0;
};
struct zeverSample {
  double left = 0, right = 0;
  zeverVec3 pos;
};

struct ZeverEffectDef {
  std::string ID, Name, ObjectTarget, VisualDesc, AudioDesc;
  std::function<std::array<float, 3>(double u, double v, double t, double aspect)> VisualRender;
  std::function<bool(double u, double v, double t, double aspect, const fxCtx& ctx, std::array<float, 3>& out)>
      ContextRender;
  std::function<zeverSample(double t, double second)> AudioGen;
};

ZeverEffectDef zeverDefFromAnimal(const ZeverAnimalRow& row);
ZeverEffectDef zeverDefFromExtra(const ZeverExtraRow& row);

// Stand-ins for the spatial audio subsystem's records until it is built.
struct SpatialSoundSource {};
struct StereoSpatializer {};

struct ZeverAudioBus {
  mutable std::shared_mutex mu;
  double MasterVolume = 0;
  int OutputMode = 0;  // 0 "8-Ch Discrete 5.1.2", 1 "3D Virtual Binaural", 2 "2-Spk Virtual Spatial"
  StereoSpatializer Spatializer;
  std::map<std::string, SpatialSoundSource> Sources;
  std::array<float, 8> VUMeters{};
  bool Active = false;
};

// Volume 0.85, mode 2, a fresh spatializer, no sources, active, meters at 0.
std::unique_ptr<ZeverAudioBus> NewZeverAudioBus();

// The family's lists and id map.
struct ZeverFamily {
  std::vector<ZeverEffectDef> base;      // the family's own 20 effects
  std::vector<ZeverEffectDef> list39;    // base, then the extras
  std::vector<ZeverEffectDef> list69;    // list39, then the animals
  std::map<std::string, ZeverEffectDef, std::less<>> byID;
  const ZeverEffectDef* find(std::string_view id) const;
};

// Start-up: the id map holds the base effects.
ZeverFamily zeverFamilyInit(std::vector<ZeverEffectDef> base);
// The family's registration step: builds the 39- and 69-effect lists, adds extras and animals to the id
// map and gives every animal a catalogue row ("Zever Wildlife: " + name; visual + " | " + audio text).
void zeverRegister(ZeverFamily& fam, std::vector<fxInfo>& cat);

}  // namespace lw

namespace lw {

// The program's Zever family state and shared audio bus, made at start-up.
ZeverFamily& zeverFamilyForStartup();
ZeverAudioBus& zeverAudioBus();

}  // namespace lw
