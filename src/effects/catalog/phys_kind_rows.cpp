// The simulated-effect registry's initial rows: the physics engine's own simulations, then the
// interactive play simulations.
#include "effects/catalog/phys_kinds.h"

namespace lw {
namespace {

struct Row {
  const char* id;
  const char* name;
  const char* tags;
  double fill;
  bool boxes;
  const char* type;                             // the simulation type mk makes
  const char* flag1;                            // its variant fields set to true (or null)
  const char* flag2;
  const char* variant;                          // the play simulations' variant text
};

std::function<std::unique_ptr<physSim>()> maker(const Row& r) {
  std::vector<std::string> flags;
  for (const char* f : {r.flag1, r.flag2}) {
    if (f) flags.emplace_back(f);
  }
  return [type = std::string(r.type), flags = std::move(flags), v = std::string(r.variant)]() {
    auto s = std::make_unique<physStandInSim>();
    s->type = type;
    s->flags = flags;
    s->v = v;
    return std::unique_ptr<physSim>(std::move(s));
  };
}

}  // namespace

std::vector<physKind> physInitialKinds() {
  static const Row engine[] = {
      {"phys:water", "Water pour & fill", "physics water pour fill flow", 0.45, true, "physFluid", nullptr, nullptr, ""},
      {"phys:traveler", "Object hopper", "physics jump hop travel character magic", 0, false, "physTraveler", nullptr, nullptr, ""},
      {"phys:lava", "Lava flow", "physics lava fire warm flow fill", 0.35, true, "physFluid", "lava", nullptr, ""},
      {"phys:snow", "Snow pile-up", "physics snow winter weather christmas", 0.12, false, "physSnow", nullptr, nullptr, ""},
      {"phys:sand", "Sand fill", "physics sand fill pour", 0.4, true, "physSand", nullptr, nullptr, ""},
      {"phys:rain", "Rain & drips", "physics rain weather water", 0, false, "physRain", nullptr, nullptr, ""},
      {"phys:marbles", "Bouncing marbles", "physics marbles bounce colourful", 0, true, "physMarbles", nullptr, nullptr, ""},
      {"phys:fire", "Fire on ledges", "physics fire smoke warm spooky", 0, false, "physFire", nullptr, nullptr, ""},
      {"phys:fireworks", "Bouncing sparks", "physics fireworks sparks celebration", 0, false, "physSparks", nullptr, nullptr, ""},
      {"phys:bubbles", "Bubbles rising", "physics bubbles calm magic", 0, true, "physBubbles", nullptr, nullptr, ""},
      {"phys:aquarium", "Aquarium", "physics aquarium fish seawater ocean swim tropical", 0.8, true, "physAquarium",
       nullptr, nullptr, ""},
      {"phys:ocean", "Ocean reef",
       "physics ocean sea life reef coral dolphin whale shark turtle manta tuna open swim", 0.8, true,
       "physAquarium", "ocean", nullptr, ""},
      {"phys:leaves", "Leaves settling", "physics leaves autumn wind nature", 0, false, "physLeaves", nullptr, nullptr, ""},
      {"phys:fireflies", "Perching fireflies", "physics fireflies calm nature magic", 0, false, "physFireflies", nullptr, nullptr,
       ""},
      {"phys:slime", "Slime drips", "physics slime goo halloween spooky drip", 0, false, "physSlime", nullptr, nullptr, ""},
      {"phys:cobweb", "Cobwebs", "physics cobweb web spider halloween spooky", 0, false, "physCobweb", nullptr, nullptr, ""},
      {"phys:bats", "Bats", "physics bats halloween spooky fly", 0, false, "physBats", nullptr, nullptr, ""},
      {"phys:pumpkin", "Pumpkin smash", "physics pumpkin smash halloween spooky fall", 0, false, "physPumpkinSmash",
       nullptr, nullptr, ""},
      {"phys:ghostsmoke", "Ghost smoke", "physics ghost smoke halloween spooky mist", 0, false, "physGhostSmoke", nullptr, nullptr,
       ""},
      {"phys:cauldron", "Cauldron bubble", "physics cauldron bubble brew halloween spooky witch", 0, true,
       "physCauldron", nullptr, nullptr, ""},
      {"phys:blood", "Blood drip", "physics blood drip halloween spooky horror", 0, false, "physBlood", nullptr, nullptr, ""},
      {"phys:lavalake", "Lava lake rising", "physics lava lake rising volcano halloween crust fill", 0.7, true,
       "physFluid", "lava", "lake", ""},
      {"phys:ghostfog", "Ghost fog flow", "physics ghost fog mist flow halloween spooky pool floor", 0.5, true,
       "physFluid", "fog", nullptr, ""},
      {"phys:slimefill", "Slime pour & fill", "physics slime goo ooze pour fill green halloween", 0.7, true,
       "physFluid", "goo", "lake", ""},
      {"phys:blizzard", "Blizzard snow drift", "physics snow blizzard wind storm drift winter christmas", 0.12, false,
       "physSnow", "blizzard", nullptr, ""},
      {"phys:arcs", "Electric arcs", "physics electric lightning arcs tesla sparks storm halloween", 0, false,
       "physArcs", nullptr, nullptr, ""},
      {"phys:firespread", "Fire spread", "physics fire spread flames burn front spooky halloween", 0, false,
       "physFireSpread", nullptr, nullptr, ""},
      {"phys:spiders", "Spiders crawling", "physics spiders crawl creepy halloween spooky", 0, false, "physSpiders",
       nullptr, nullptr, ""},
      {"phys:embers", "Ember rise", "physics embers sparks rise fire warm christmas fireplace", 0, false,
       "physEmbers", nullptr, nullptr, ""},
      {"phys:xmaslights", "Christmas light chase", "physics christmas lights chase string twinkle festive holiday",
       0, false, "physXmasLights", nullptr, nullptr, ""},
      {"phys:confetti", "Confetti drop & settle",
       "physics confetti party celebration colourful drop settle festive", 0, false, "physConfetti", nullptr, nullptr, ""},
      {"phys:inkfluid", "Liquid light swirls",
       "physics fluid ink swirl liquid light beat music reactive colourful", 0, false, "physInkFluid", nullptr, nullptr, ""},
      {"phys:livingwall", "Living wall",
       "physics reaction diffusion living coral pattern grow beat music reactive", 0, false, "physGrayScott", nullptr, nullptr, ""},
      {"phys:liquidlight", "Liquid light pour (Zovo Ideas)",
       "physics liquid light pour glow honey drip zovo ideas", 0.3, false, "physLiquidLight", nullptr, nullptr, ""},
      {"phys:vines", "Living wallpaper vines (Zovo Ideas)",
       "physics vines grow living wallpaper plants bloom zovo ideas", 0.6, false, "physVines", nullptr, nullptr, ""},
      {"phys:spirit", "House Spirit (Zovo Ideas)", "physics spirit creature guardian wall interactive zovo ideas", 0,
       false, "physSpirit", nullptr, nullptr, ""},
      {"phys:ddmpetals", "Marigold petal path (Dia de Muertos)",
       "physics marigold petals path dia de muertos ofrenda ambient warm", 0.45, false, "simDDMPetals", nullptr, nullptr, ""},
      {"phys:playground", "Physics Playground Wall (Extreme)",
       "physics playground balls bounce gravity extreme interactive", 0, false, "physPlayground", nullptr, nullptr, ""},
      {"phys:biophilic", "Biophilic growth network",
       "physics biophilic growth mycelial flora branches living nature grow plant", 0.5, false, "physBiophilic", nullptr, nullptr,
       ""},
      {"phys:airflow", "Airflow currents", "physics airflow wind draft currents haze smoke navier stokes air", 0.4,
       false, "physAirflow", nullptr, nullptr, ""},
  };
  static const Row play[] = {
      {"phys:rb-pumpkins", "Bouncing pumpkins", "physics rigid pumpkin bounce halloween spooky fall", 0, false,
       "playRigidFx", nullptr, nullptr, "pumpkins"},
      {"phys:rb-candy", "Candy rain", "physics rigid candy rain sweets fill bowl pile halloween party", 0, true,
       "playRigidFx", nullptr, nullptr, "candy"},
      {"phys:rb-balls", "Bouncy balls", "physics rigid balls bounce colourful kids party", 0, false, "playRigidFx", nullptr, nullptr,
       "balls"},
      {"phys:rb-dominoes", "Domino run", "physics rigid domino topple shelf mantle chain", 0, false, "playRigidFx", nullptr, nullptr,
       "dominoes"},
      {"phys:rb-shadowball", "Shadow ball", "physics rigid ball shadow people interactive bounce glow", 0, false,
       "playRigidFx", nullptr, nullptr, "shadow"},
      {"phys:rb-leaves", "Tumbling leaves", "physics rigid leaves autumn fall wind pile nature", 0, false,
       "playRigidFx", nullptr, nullptr, "leaves"},
      {"phys:rb-pad", "Touchpad playground", "physics rigid phone touchpad draw ramps throw balls interactive kids", 0,
       false, "playRigidFx", nullptr, nullptr, "pad"},
      {"phys:ghost", "Ghost wanderer", "physics ghost wander friendly people interactive halloween spooky", 0, false,
       "physGhosts", nullptr, nullptr, ""},
      {"phys:game-catch", "Game: catch the candy", "physics game play candy catch kids interactive score", 0, false,
       "playGame", nullptr, nullptr, "catch"},
      {"phys:game-whack", "Game: whack-a-ghost", "physics game play ghost whack kids interactive score halloween", 0,
       false, "playGame", nullptr, nullptr, "whack"},
      {"phys:game-bubbles", "Game: pop the bubbles", "physics game play bubbles pop kids interactive score calm", 0,
       false, "playGame", nullptr, nullptr, "bubbles"},
  };
  std::vector<physKind> out;
  out.reserve(std::size(engine) + std::size(play));
  for (const Row& r : engine) out.push_back(physKind{r.id, r.name, r.tags, r.fill, r.boxes, maker(r)});
  for (const Row& r : play) out.push_back(physKind{r.id, r.name, r.tags, r.fill, r.boxes, maker(r)});
  return out;
}

}  // namespace lw
