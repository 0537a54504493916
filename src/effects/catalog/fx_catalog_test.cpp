#include "effects/catalog/fx_catalog.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "effects/catalog/fx_catalog_assembly.h"
#include "effects/catalog/phys_kinds.h"
#include "effects/catalog/release_gate.h"

namespace lw {
namespace {

TEST(FxCatalog, BuiltinRowsAreTheFixedSetInOrder) {
  auto rows = fxBuiltinRows();
  ASSERT_EQ(rows.size(), 82u);
  EXPECT_EQ(rows[0].id, "m-frame");
  EXPECT_EQ(rows[6].name, "Scan entrance (12 s intro)");
  EXPECT_EQ(rows[73].id, "m-clock");
  EXPECT_EQ(rows[74].id, "jack");
  EXPECT_EQ(rows[81].id, "solid");
  EXPECT_EQ(rows[81].name, "Solid colour");
  std::set<std::string> ids;
  int newRows = 0;
  for (const fxInfo& r : rows) {
    EXPECT_TRUE(ids.insert(r.id).second) << r.id;
    EXPECT_FALSE(r.name.empty()) << r.id;
    std::istringstream words(r.tags);
    for (std::string w; words >> w;) {
      if (w == "new") ++newRows;
      for (char c : w) EXPECT_FALSE(c >= 'A' && c <= 'Z') << r.id;
    }
  }
  // The five object-aware frames plus every modern row from m-caustics to m-clock.
  EXPECT_EQ(newRows, 5 + 54);
  EXPECT_EQ(rows[15].tags, "spooky halloween gore");
  EXPECT_EQ(rows[72].tags, "tech abstract new");  // m-lasergrid shares its group's tags
}

TEST(FxCatalog, LookupIsExactFirstMatchAndNeverTheEmptyId) {
  FxCatalog c;
  c.append("m-fire", "Fire", "a");
  c.append("m-fire", "Fire again", "b");
  EXPECT_EQ(c.find("m-fire")->name, "Fire");
  EXPECT_TRUE(c.known("m-fire"));
  EXPECT_FALSE(c.known("M-FIRE"));
  EXPECT_FALSE(c.known("m-fir"));
  EXPECT_FALSE(c.known(""));
  c.append("", "No id", "");
  EXPECT_FALSE(c.known(""));
}

TEST(FxCatalog, FrozenCatalogueRefusesAppends) {
  FxCatalog c;
  c.freeze();
  EXPECT_THROW(c.append("x", "X", ""), std::logic_error);
  PhysKinds k;
  k.freeze();
  EXPECT_THROW(k.append(physKind{"phys:x", "X", "physics", 0, false, nullptr}), std::logic_error);
}

std::vector<fxEngineDef> chimeraStandIn() {
  return {{"chimera:one", "One"}, {"fam:dup", "Dup"}, {"chimera:one", "One twice"}, {"chimera:two", "Two"}};
}

TEST(FxCatalog, StartupAssemblyWithStandInFamilies) {
  const auto chimera = chimeraStandIn();
  const std::vector<fxEngineDef> carbon = {{"carbon:a", "A"}, {"chimera:two", "Clash"}};
  const std::vector<fxEngineDef> rodurev = {{"rodurev-x", "X"}};
  const CatalogFamilyStep steps[] = {
      {"first", [](FxCatalog& c, PhysKinds&) {
         c.append("fam:a", "A", "t");
         c.append("fam:dup", "Family dup", "t");
       }},
      {"absent", nullptr},
      {"engines", [&](FxCatalog& c, PhysKinds&) { fxCatalogExtras(c, chimera, carbon, rodurev); }},
      {"later", [](FxCatalog& c, PhysKinds& k) {
         c.append("chimera:one", "Later copy", "t");
         k.append(physKind{"phys:later", "Later", "physics", 0, false, nullptr});
       }},
  };
  FxCatalog cat;
  PhysKinds kinds;
  assembleCatalog(cat, kinds, steps);
  ASSERT_EQ(kinds.size(), 52u);
  const auto& r = cat.rows();
  ASSERT_EQ(r.size(), 133u + 2 + 4 + 1);
  EXPECT_EQ(r[0].id, "m-frame");
  EXPECT_EQ(r[81].id, "solid");
  EXPECT_EQ(r[82].id, "phys:water");
  EXPECT_EQ(r[82].name, "Water pour & fill");
  EXPECT_EQ(r[82].tags, "physics water pour fill flow");
  EXPECT_EQ(r[132].id, "phys:game-bubbles");
  EXPECT_EQ(r[133].id, "fam:a");
  // The engine step skips what is already there, including its own repeats and clashes across tables.
  EXPECT_EQ(r[135].id, "chimera:one");
  EXPECT_EQ(r[135].name, "One (Dedorud)");
  EXPECT_EQ(r[135].tags, "chimera glsl shader room depth 3d ai multi-pass");
  EXPECT_EQ(r[136].id, "chimera:two");
  EXPECT_EQ(r[137].id, "carbon:a");
  EXPECT_EQ(r[137].name, "A (Zodiru)");
  EXPECT_EQ(r[138].name, "X (Rodurev)");
  EXPECT_EQ(r[138].tags, "rodurev shader preset procedural room 3d");
  // A later family's duplicate is appended, and lookup still finds the first.
  EXPECT_EQ(r[139].name, "Later copy");
  EXPECT_EQ(cat.find("chimera:one")->name, "One (Dedorud)");
  EXPECT_EQ(cat.find("fam:dup")->name, "Family dup");
  // A kind appended after the catalogue rows were derived has no row of its own.
  EXPECT_FALSE(cat.known("phys:later"));
  EXPECT_TRUE(cat.frozen());
}

TEST(PhysKinds, InitialRowsAndTheirSimulations) {
  auto kinds = physInitialKinds();
  ASSERT_EQ(kinds.size(), 51u);
  EXPECT_EQ(kinds.front().id, "phys:water");
  EXPECT_EQ(kinds[39].id, "phys:airflow");
  EXPECT_EQ(kinds[40].id, "phys:rb-pumpkins");
  EXPECT_EQ(kinds.back().id, "phys:game-bubbles");
  for (const physKind& k : kinds) {
    EXPECT_TRUE(k.id.starts_with("phys:")) << k.id;
    EXPECT_TRUE(k.tags.starts_with("physics ")) << k.id;
    EXPECT_TRUE(k.fill >= 0 && k.fill <= 1) << k.id;
  }
  PhysKinds reg;
  for (auto& k : kinds) reg.append(std::move(k));
  auto sim = [&](std::string_view id) {
    auto s = reg.find(id)->mk();
    return std::unique_ptr<physStandInSim>(static_cast<physStandInSim*>(s.release()));
  };
  struct Case {
    const char* id;
    const char* type;
    std::vector<std::string> flags;
    const char* v;
    double fill;
    bool boxes;
  };
  const Case cases[] = {
      {"phys:water", "physFluid", {}, "", 0.45, true},
      {"phys:lava", "physFluid", {"lava"}, "", 0.35, true},
      {"phys:lavalake", "physFluid", {"lava", "lake"}, "", 0.7, true},
      {"phys:slimefill", "physFluid", {"goo", "lake"}, "", 0.7, true},
      {"phys:ocean", "physAquarium", {"ocean"}, "", 0.8, true},
      {"phys:blizzard", "physSnow", {"blizzard"}, "", 0.12, false},
      {"phys:livingwall", "physGrayScott", {}, "", 0, false},
      {"phys:ddmpetals", "simDDMPetals", {}, "", 0.45, false},
      {"phys:rb-candy", "playRigidFx", {}, "candy", 0, true},
      {"phys:rb-shadowball", "playRigidFx", {}, "shadow", 0, false},
      {"phys:game-whack", "playGame", {}, "whack", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto s = sim(c.id);
    EXPECT_EQ(s->type, c.type);
    EXPECT_EQ(s->flags, c.flags);
    EXPECT_EQ(s->v, c.v);
    EXPECT_EQ(reg.find(c.id)->fill, c.fill);
    EXPECT_EQ(reg.find(c.id)->boxes, c.boxes);
  }
  auto a = reg.find("phys:ocean")->mk();
  auto b = reg.find("phys:ocean")->mk();
  EXPECT_NE(a.get(), b.get());
  auto cat = buildPhysCatalog(reg);
  ASSERT_EQ(cat.size(), 51u);
  EXPECT_EQ(cat[11].name, "Ocean reef");
}

TEST(ReleaseGate, HidesOnlyTheExactIdsAndTheAvatarPrefix) {
  const std::pair<const char*, bool> cases[] = {
      {"phys:antirust", true},     {"phys:antiwgsl", true},       {"phys:anticuda", true},
      {"phys:antiglsl", true},     {"phys:antijulia", true},      {"m-rain", true},
      {"m-circuit", true},         {"m-bats", true},              {"phys:vx-human-walker", true},
      {"phys:vx-human-", true},    {"phys:vx-human", false},      {"phys:vx-humanoid", false},
      {"phys:vx-human_x", false},  {"m-rainbow", false},          {"m-rai", false},
      {"M-RAIN", false},           {"phys:antirust2", false},     {"phys:Antirust", false},
      {"PHYS:VX-HUMAN-x", false},  {"phys:bats", false},          {"", false},
  };
  for (auto [id, hidden] : cases) EXPECT_EQ(releaseHiddenPhysID(id), hidden) << id;
}

}  // namespace
}  // namespace lw
