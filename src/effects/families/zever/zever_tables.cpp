#include "effects/families/zever/zever_tables.h"


namespace lw {

zeverRGB zeverExtraColour(const ZeverExtraRow& row, double intensity) {
  zeverRGB c;
  for (int i = 0; i < 3; ++i) c[i] = row.Base[i] * (1 - intensity) + row.Glow[i] * intensity;
  return c;
}

ZeverEffectDef zeverDefFromAnimal(const ZeverAnimalRow& row) {
  ZeverEffectDef d;
  d.ID = row.ID;
  d.Name = row.Name;
  d.ObjectTarget = row.ObjectTarget;
  d.VisualDesc = row.VisualDesc;
  d.AudioDesc = row.AudioDesc;
  return d;
}

ZeverEffectDef zeverDefFromExtra(const ZeverExtraRow& row) {
  ZeverEffectDef d;
  d.ID = row.ID;
  d.Name = row.Name;
  d.ObjectTarget = row.ObjectTarget;
  d.VisualDesc = row.VisualDesc;
  d.AudioDesc = row.AudioDesc;
  return d;
}

std::unique_ptr<ZeverAudioBus> NewZeverAudioBus() {
  auto bus = std::make_unique<ZeverAudioBus>();
  bus->MasterVolume = 0.85;
  bus->OutputMode = 2;
  bus->Active = true;
  return bus;
}

const ZeverEffectDef* ZeverFamily::find(std::string_view id) const {
  auto it = byID.find(id);
  return it == byID.end() ? nullptr : &it->second;
}

ZeverFamily zeverFamilyInit(std::vector<ZeverEffectDef> base) {
  ZeverFamily f;
  f.base = std::move(base);
  for (const ZeverEffectDef& d : f.base) f.byID.emplace(d.ID, d);
  return f;
}

void zeverRegister(ZeverFamily& fam, std::vector<fxInfo>& cat) {
  fam.list39 = fam.base;
  for (const ZeverExtraRow& r : zeverExtraRows()) {
    fam.list39.push_back(zeverDefFromExtra(r));
    fam.byID.insert_or_assign(std::string(r.ID), fam.list39.back());
  }
  fam.list69 = fam.list39;
  for (const ZeverAnimalRow& r : zeverAnimalRows()) {
    fam.list69.push_back(zeverDefFromAnimal(r));
    fam.byID.insert_or_assign(std::string(r.ID), fam.list69.back());
    cat.push_back({std::string(r.ID), "Zever Wildlife: " + std::string(r.Name),
                   std::string(r.VisualDesc) + " | " + std::string(r.AudioDesc)});
  }
}

}  // namespace lw

namespace lw {

ZeverFamily& zeverFamilyForStartup() {
  // The family's 20 base effects join the id map when the family's own table is built.
  static auto* f = new ZeverFamily(zeverFamilyInit({}));
  return *f;
}

ZeverAudioBus& zeverAudioBus() {
  static ZeverAudioBus* bus = NewZeverAudioBus().release();
  return *bus;
}

}  // namespace lw
