#include "effects/core/fx_catalog.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "effects/catalog/fx_catalog_assembly.h"
#include "effects/catalog/fx_catalog_extras.h"
#include "effects/families/play/play_kinds.h"
#include "effects/catalog/release_gate.h"

namespace lw {
namespace {

TEST(FxCatalog, BuiltinRowsAreTheFixedSetInOrder) {
  const auto rows = fxBuiltinRows();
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
  std::vector<fxInfo> c = {{"m-fire", "Fire", "a"}, {"m-fire", "Fire again", "b"}, {"", "No id", ""}};
  EXPECT_EQ(fxFind(c, "m-fire")->name, "Fire");
  EXPECT_TRUE(fxKnown(c, "m-fire"));
  EXPECT_FALSE(fxKnown(c, "M-FIRE"));
  EXPECT_FALSE(fxKnown(c, "m-fir"));
  EXPECT_FALSE(fxKnown(c, ""));
  EXPECT_EQ(fxFind(c, ""), nullptr);
}

TEST(FxCatalog, StartupAssemblyWithStandInFamilies) {
  const std::vector<fxEngineDef> chimera = {
      {"chimera:one", "One"}, {"fam:dup", "Dup"}, {"chimera:one", "One twice"}, {"chimera:two", "Two"}};
  const std::vector<fxEngineDef> carbon = {{"carbon:a", "A"}, {"chimera:two", "Clash"}};
  const std::vector<fxEngineDef> rodurev = {{"rodurev-x", "X"}};
  const CatalogFamilyStep steps[] = {
      {"first",
       [](std::vector<fxInfo>& c, physRegistry&) {
         c.push_back({"fam:a", "A", "t"});
         c.push_back({"fam:dup", "Family dup", "t"});
       }},
      {"absent", nullptr},
      {"engines", [&](std::vector<fxInfo>& c, physRegistry&) { fxCatalogExtras(c, chimera, carbon, rodurev); }},
      {"later",
       [](std::vector<fxInfo>& c, physRegistry& reg) {
         c.push_back({"chimera:one", "Later copy", "t"});
         reg.kinds.push_back(physKind{"phys:later", "Later", "physics", 0, false, nullptr});
       }},
  };
  std::vector<fxInfo> r;
  physRegistry reg;
  const std::vector<physKind> play = playKinds(reg);
  assembleCatalog(r, reg, play, steps);
  ASSERT_EQ(reg.kinds.size(), 52u);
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
  EXPECT_EQ(fxFind(r, "chimera:one")->name, "One (Dedorud)");
  EXPECT_EQ(fxFind(r, "fam:dup")->name, "Family dup");
  // A kind appended after the catalogue rows were derived has no row of its own.
  EXPECT_FALSE(fxKnown(r, "phys:later"));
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
