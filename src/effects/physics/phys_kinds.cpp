#include "effects/physics/phys_kinds.h"

#include "effects/families/play/play_kinds.h"

namespace lw {

physRegistry& physReg() {
  static physRegistry reg;
  return reg;
}

physMk physMakerOf(const physRegistry& reg, std::string type, std::string variant) {
  return [&reg, type = std::move(type), variant = std::move(variant)]() -> std::unique_ptr<physSim> {
    auto it = reg.simTypes.find(type);
    if (it == reg.simTypes.end() || !it->second) return nullptr;
    return it->second(variant);
  };
}

void physRegisterSimType(physRegistry& reg, std::string type, physSimMaker make) {
  reg.simTypes[std::move(type)] = std::move(make);
}

namespace {

std::optional<physKind> ask(const physKindLookup& f, std::string_view id) {
  if (!f) return std::nullopt;
  return f(id);
}

std::optional<physKind> modelLookup(const physRegistry& reg, std::string_view id) {
  for (const modelEffect& m : reg.models) {
    if (m.Kind.id == id) return m.Kind;
  }
  return std::nullopt;
}

}  // namespace

std::optional<physKind> physKindOf(const physRegistry& reg, std::string_view id) {
  if (auto k = ask(reg.tables.ideas, id)) return k;
  for (const physKind& k : reg.kinds) {
    if (k.id.size() == id.size() && k.id == id) return k;
  }
  if (auto k = ask(reg.tables.vx, id)) return k;
  if (auto k = modelLookup(reg, id)) return k;
  if (auto k = ask(reg.tables.zezi, id)) return k;
  if (id == "phys:fishtank" && reg.tables.fishTank) return reg.tables.fishTank;
  if (auto k = ask(reg.tables.carbon, id)) return k;
  return ask(reg.tables.cx, id);
}

bool physIsFluid(std::string_view id) {
  return id == "phys:water" || id == "phys:lava" || id == "phys:aquarium" || id == "phys:ocean" ||
         id == "phys:lavalake" || id == "phys:ghostfog" || id == "phys:slimefill";
}

std::vector<fxInfo> buildPhysCatalog(const physRegistry& reg) {
  std::vector<fxInfo> out;
  out.reserve(reg.kinds.size());
  for (const physKind& k : reg.kinds) out.push_back({k.id, k.name, k.tags});
  return out;
}

std::vector<physKind> physBuiltinKinds(const physRegistry& reg) {
  struct Row {
    const char *id, *name, *tags;
    double fill;
    bool boxes;
    const char *type, *variant;
  };
  static constexpr Row rows[] = {
      {"phys:water", "Water pour & fill", "physics water pour fill flow", 0.45, true, "physFluid", ""},
      {"phys:traveler", "Object hopper", "physics jump hop travel character magic", 0, false, "physTraveler", ""},
      {"phys:lava", "Lava flow", "physics lava fire warm flow fill", 0.35, true, "physFluid", "lava"},
      {"phys:snow", "Snow pile-up", "physics snow winter weather christmas", 0.12, false, "physSnow", ""},
      {"phys:sand", "Sand fill", "physics sand fill pour", 0.4, true, "physSand", ""},
      {"phys:rain", "Rain & drips", "physics rain weather water", 0, false, "physRain", ""},
      {"phys:marbles", "Bouncing marbles", "physics marbles bounce colourful", 0, true, "physMarbles", ""},
      {"phys:fire", "Fire on ledges", "physics fire smoke warm spooky", 0, false, "physFire", ""},
      {"phys:fireworks", "Bouncing sparks", "physics fireworks sparks celebration", 0, false, "physSparks", ""},
      {"phys:bubbles", "Bubbles rising", "physics bubbles calm magic", 0, true, "physBubbles", ""},
      {"phys:aquarium", "Aquarium", "physics aquarium fish seawater ocean swim tropical", 0.8, true, "physAquarium",
       ""},
      {"phys:ocean", "Ocean reef",
       "physics ocean sea life reef coral dolphin whale shark turtle manta tuna open swim", 0.8, true,
       "physAquarium", "ocean"},
      {"phys:leaves", "Leaves settling", "physics leaves autumn wind nature", 0, false, "physLeaves", ""},
      {"phys:fireflies", "Perching fireflies", "physics fireflies calm nature magic", 0, false, "physFireflies", ""},
      {"phys:slime", "Slime drips", "physics slime goo halloween spooky drip", 0, false, "physSlime", ""},
      {"phys:cobweb", "Cobwebs", "physics cobweb web spider halloween spooky", 0, false, "physCobweb", ""},
      {"phys:bats", "Bats", "physics bats halloween spooky fly", 0, false, "physBats", ""},
      {"phys:pumpkin", "Pumpkin smash", "physics pumpkin smash halloween spooky fall", 0, false, "physPumpkinSmash",
       ""},
      {"phys:ghostsmoke", "Ghost smoke", "physics ghost smoke halloween spooky mist", 0, false, "physGhostSmoke", ""},
      {"phys:cauldron", "Cauldron bubble", "physics cauldron bubble brew halloween spooky witch", 0, true,
       "physCauldron", ""},
      {"phys:blood", "Blood drip", "physics blood drip halloween spooky horror", 0, false, "physBlood", ""},
      {"phys:lavalake", "Lava lake rising", "physics lava lake rising volcano halloween crust fill", 0.7, true,
       "physFluid", "lava lake"},
      {"phys:ghostfog", "Ghost fog flow", "physics ghost fog mist flow halloween spooky pool floor", 0.5, true,
       "physFluid", "fog"},
      {"phys:slimefill", "Slime pour & fill", "physics slime goo ooze pour fill green halloween", 0.7, true,
       "physFluid", "goo lake"},
      {"phys:blizzard", "Blizzard snow drift", "physics snow blizzard wind storm drift winter christmas", 0.12,
       false, "physSnow", "blizzard"},
      {"phys:arcs", "Electric arcs", "physics electric lightning arcs tesla sparks storm halloween", 0, false,
       "physArcs", ""},
      {"phys:firespread", "Fire spread", "physics fire spread flames burn front spooky halloween", 0, false,
       "physFireSpread", ""},
      {"phys:spiders", "Spiders crawling", "physics spiders crawl creepy halloween spooky", 0, false, "physSpiders",
       ""},
      {"phys:embers", "Ember rise", "physics embers sparks rise fire warm christmas fireplace", 0, false,
       "physEmbers", ""},
      {"phys:xmaslights", "Christmas light chase",
       "physics christmas lights chase string twinkle festive holiday", 0, false, "physXmasLights", ""},
      {"phys:confetti", "Confetti drop & settle",
       "physics confetti party celebration colourful drop settle festive", 0, false, "physConfetti", ""},
      {"phys:inkfluid", "Liquid light swirls",
       "physics fluid ink swirl liquid light beat music reactive colourful", 0, false, "physInkFluid", ""},
      {"phys:livingwall", "Living wall",
       "physics reaction diffusion living coral pattern grow beat music reactive", 0, false, "physGrayScott", ""},
      {"phys:liquidlight", "Liquid light pour (Zovo Ideas)",
       "physics liquid light pour glow honey drip zovo ideas", 0.3, false, "physLiquidLight", ""},
      {"phys:vines", "Living wallpaper vines (Zovo Ideas)",
       "physics vines grow living wallpaper plants bloom zovo ideas", 0.6, false, "physVines", ""},
      {"phys:spirit", "House Spirit (Zovo Ideas)", "physics spirit creature guardian wall interactive zovo ideas", 0,
       false, "physSpirit", ""},
      {"phys:ddmpetals", "Marigold petal path (Dia de Muertos)",
       "physics marigold petals path dia de muertos ofrenda ambient warm", 0.45, false, "simDDMPetals", ""},
      {"phys:playground", "Physics Playground Wall (Extreme)",
       "physics playground balls bounce gravity extreme interactive", 0, false, "physPlayground", ""},
      {"phys:biophilic", "Biophilic growth network",
       "physics biophilic growth mycelial flora branches living nature grow plant", 0.5, false, "physBiophilic",
       ""},
      {"phys:airflow", "Airflow currents", "physics airflow wind draft currents haze smoke navier stokes air", 0.4,
       false, "physAirflow", ""},
  };
  std::vector<physKind> out;
  out.reserve(std::size(rows));
  for (const Row& r : rows) {
    out.push_back({r.id, r.name, r.tags, r.fill, r.boxes, physMakerOf(reg, r.type, r.variant)});
  }
  return out;
}

void physStartupKinds(physRegistry& reg, std::span<const physKind> playRows,
                      std::span<const fxInfo> builtinCatalog, std::vector<fxInfo>& fxCat) {
  reg.kinds = physBuiltinKinds(reg);
  reg.kinds.insert(reg.kinds.end(), playRows.begin(), playRows.end());
  reg.catalog = buildPhysCatalog(reg);
  fxCat.assign(builtinCatalog.begin(), builtinCatalog.end());
  fxCat.insert(fxCat.end(), reg.catalog.begin(), reg.catalog.end());
}

void physRegisterBuiltins() {
  physRegistry& reg = physReg();
  const std::vector<physKind> play = playKinds(reg);
  const std::vector<fxInfo> builtin = fxBuiltinRows();
  physStartupKinds(reg, play, builtin, fxCatalog());
}

}  // namespace lw
