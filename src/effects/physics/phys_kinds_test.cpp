// The simulation registry: the start-up assembly of the rows and catalogues, the order in which an id is
// resolved across the families' tables, the model effect registry, and the id predicates.
#include "effects/physics/phys_kinds.h"

#include <gtest/gtest.h>

#include "effects/families/play/play_kinds.h"
#include "effects/physics/model_effects.h"
#include "effects/physics/phys_engine.h"

namespace lw {
namespace {

class NullSim : public physSim {
 public:
  explicit NullSim(std::string v) : variant(std::move(v)) {}
  void reset(physEngine&) override {}
  void shade(physEngine&) override {}
  void step(physEngine&, double) override {}
  std::string variant;
};

std::vector<fxInfo> stubBuiltins() {
  std::vector<fxInfo> rows;
  for (int i = 0; i < 82; ++i) rows.push_back({"m-stub" + std::to_string(i), "Stub", "stub"});
  return rows;
}

// A start-up run: built-in rows, play rows, then the model release step and a stand-in family that
// appends one row with a catalogue row.
struct StartupRun {
  physRegistry reg;
  std::vector<fxInfo> cat;
  StartupRun() {
    const std::vector<physKind> play = playKinds(reg);
    const std::vector<fxInfo> builtins = stubBuiltins();
    physStartupKinds(reg, play, builtins, cat);
  }
};

TEST(PhysKinds, StartupGivesTheCataloguesInOrder) {
  StartupRun run;
  ASSERT_EQ(run.reg.kinds.size(), 51u);
  ASSERT_EQ(run.reg.catalog.size(), 51u);
  ASSERT_EQ(run.cat.size(), 133u);
  EXPECT_EQ(run.cat[82].id, "phys:water");
  EXPECT_EQ(run.cat[132].id, "phys:game-bubbles");
  EXPECT_EQ(run.reg.kinds[39].id, "phys:airflow");
  EXPECT_EQ(run.reg.kinds[40].id, "phys:rb-pumpkins");
  for (std::size_t i = 0; i < run.reg.kinds.size(); ++i) {
    const physKind& k = run.reg.kinds[i];
    EXPECT_EQ(run.reg.catalog[i], (fxInfo{k.id, k.name, k.tags})) << i;
    EXPECT_TRUE(k.id.starts_with("phys:")) << k.id;
    EXPECT_TRUE(k.tags.starts_with("physics ")) << k.id;
    EXPECT_TRUE(k.mk) << k.id;
  }
  const physKind& lavalake = run.reg.kinds[21];
  EXPECT_EQ(lavalake.id, "phys:lavalake");
  EXPECT_EQ(lavalake.fill, 0.7);
  EXPECT_TRUE(lavalake.boxes);

  // Later registrations append, in start-up order; nothing is re-sorted.
  ASSERT_TRUE(modelRegisterRelease(run.reg, run.cat));
  run.reg.kinds.push_back({"phys:calavera", "Calavera Faces", "physics", 0, false, physMakerOf(run.reg, "x")});
  run.cat.push_back({"phys:calavera", "Calavera Faces", "physics"});
  ASSERT_EQ(run.reg.kinds.size(), 55u);
  EXPECT_EQ(run.reg.kinds[51].id, "phys:review-sonnet46-point-drift");
  EXPECT_EQ(run.reg.kinds[51].name, "REVIEW: Hand-point drift");
  EXPECT_EQ(run.cat[133].name, "REVIEW: Hand-point drift (Claude Sonnet 4.6)");
  EXPECT_EQ(run.cat.back().id, "phys:calavera");
  EXPECT_EQ(buildPhysCatalog(run.reg).size(), 55u);
}

TEST(PhysKinds, ConstructorsReachTheFamilyTypesWhenTheyRun) {
  StartupRun run;  // rows are made before any family registers its types
  const physKind lava = *physKindOf(run.reg, "phys:lavalake");
  EXPECT_EQ(lava.mk(), nullptr);  // family not built: no simulation
  physRegisterSimType(run.reg, "physFluid", [](std::string_view v) { return std::make_unique<NullSim>(std::string(v)); });
  auto sim = lava.mk();
  ASSERT_NE(sim, nullptr);
  EXPECT_EQ(static_cast<NullSim*>(sim.get())->variant, "lava lake");
  auto other = lava.mk();
  EXPECT_NE(other.get(), sim.get());  // every call a new value
}

physKind stageRow(std::string_view id, const char* stage) { return {std::string(id), stage, "", 0, false, {}}; }

physKindLookup stage(std::vector<std::string> ids, const char* name) {
  return [ids = std::move(ids), name](std::string_view id) -> std::optional<physKind> {
    for (const std::string& k : ids) {
      if (k == id) return stageRow(id, name);
    }
    return std::nullopt;
  };
}

TEST(PhysKinds, ResolutionAsksTheTablesInOrderAndTheFirstHitWins) {
  physRegistry reg;
  reg.kinds = {stageRow("phys:both", "registry"), stageRow("phys:dup", "registry-first"),
               stageRow("phys:dup", "registry-second"), stageRow("phys:reg-vx", "registry")};
  reg.models.push_back({"sonnet46", stageRow("phys:model", "model"), ""});
  reg.models.push_back({"sonnet46", stageRow("phys:model-zezi", "model"), ""});
  reg.tables.ideas = stage({"phys:both", "phys:idea"}, "ideas");
  reg.tables.vx = stage({"phys:reg-vx", "phys:vx", "phys:model"}, "vx");
  reg.tables.zezi = stage({"phys:model-zezi", "phys:zezi", "phys:fishtank-z"}, "zezi");
  reg.tables.fishTank = stageRow("phys:fishtank", "fishtank");
  reg.tables.carbon = stage({"phys:carbon", "phys:carbon-x", "phys:cx-too"}, "carbon");
  reg.tables.cx = stage({"phys:cx", "phys:cx-too"}, "cx");

  struct Case {
    const char* id;
    const char* want;  // nullptr: not found
  } cases[] = {
      {"phys:both", "ideas"},          {"phys:idea", "ideas"},     {"phys:dup", "registry-first"},
      {"phys:reg-vx", "registry"},     {"phys:vx", "vx"},          {"phys:model", "vx"},
      {"phys:model-zezi", "model"},    {"phys:zezi", "zezi"},      {"phys:fishtank", "fishtank"},
      {"phys:Fishtank", nullptr},      {"phys:fishtank ", nullptr}, {"phys:carbon-x", "carbon"},
      {"phys:cx-too", "carbon"},       {"phys:cx", "cx"},          {"phys:unknown", nullptr},
      {"phys:", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<physKind> k = physKindOf(reg, c.id);
    if (!c.want) {
      EXPECT_FALSE(k.has_value()) << c.id;
      continue;
    }
    ASSERT_TRUE(k.has_value()) << c.id;
    EXPECT_EQ(k->name, c.want) << c.id;
    EXPECT_EQ(k->id, c.id);
  }

  // The fish tank row answers only when no earlier table knows the id.
  reg.tables.zezi = stage({"phys:fishtank"}, "zezi");
  EXPECT_EQ(physKindOf(reg, "phys:fishtank")->name, "zezi");
  // Empty slots know nothing.
  EXPECT_FALSE(physKindOf(physRegistry{}, "phys:water").has_value());
}

TEST(PhysKinds, IdPredicates) {
  struct Case {
    const char* id;
    bool fluid;
  } cases[] = {{"phys:water", true},       {"phys:lava", true},      {"phys:aquarium", true},
               {"phys:ocean", true},       {"phys:lavalake", true},  {"phys:ghostfog", true},
               {"phys:slimefill", true},   {"phys:slime", false},    {"phys:sand", false},
               {"phys:snow", false},       {" phys:water", false},   {"phys:water ", false},
               {"PHYS:water", false}};
  for (const Case& c : cases) EXPECT_EQ(physIsFluid(c.id), c.fluid) << c.id;
}

TEST(ModelEffects, ValidationRules) {
  physRegistry reg;
  std::vector<fxInfo> cat = {{"phys:review-sonnet46-taken", "Taken", ""}};
  auto entry = [&](std::string fam, std::string id, std::string name, bool mk = true) {
    return modelEffect{fam, physKind{id, name, "t", 0, false, mk ? physMakerOf(reg, "m") : physMk{}}, ""};
  };
  ASSERT_TRUE(modelRegister(reg, cat, entry("sonnet46", "phys:review-sonnet46-a", "A")));

  struct Case {
    modelEffect e;
    const char* msg;
  } cases[] = {
      {entry("gpt", "phys:review-gpt-a", "A"), "unknown model family \"gpt\""},
      {entry("sonnet46", "phys:review-sonnet46-", "A"), "invalid model effect ID \"phys:review-sonnet46-\""},
      {entry("sonnet46", "phys:review-kimi3-b", "B"), "invalid model effect ID \"phys:review-kimi3-b\""},
      {entry("kimi3", "phys:review-kimi3", "B"), "invalid model effect ID \"phys:review-kimi3\""},
      {entry("sonnet46", "phys:review-sonnet46-b", "  \t"), "model effect needs name and factory"},
      {entry("sonnet46", "phys:review-sonnet46-b", "B", false), "model effect needs name and factory"},
      {entry("sonnet46", "phys:review-sonnet46-a", "A"), "duplicate model effect \"phys:review-sonnet46-a\""},
      {entry("sonnet46", "phys:review-sonnet46-taken", "T"),
       "catalog already contains \"phys:review-sonnet46-taken\""},
  };
  for (const Case& c : cases) {
    const Status st = modelRegister(reg, cat, c.e);
    ASSERT_FALSE(st) << c.msg;
    EXPECT_EQ(st.error().message(), c.msg);
  }
  EXPECT_EQ(reg.models.size(), 1u);  // rejected entries change nothing
  EXPECT_EQ(cat.size(), 2u);
  EXPECT_EQ(cat[1].name, "A (Claude Sonnet 4.6)");

  EXPECT_TRUE(modelKindOf(reg, "phys:review-sonnet46-a").has_value());
  EXPECT_FALSE(modelKindOf(reg, "phys:water").has_value());
  EXPECT_EQ(modelFamilyLabel("razido31"), "Razido 3.1 Pro");
  EXPECT_EQ(modelFamilyLabel("Sonnet46"), "");
}

TEST(ModelEffects, ReleaseRegisteredTwiceIsADuplicate) {
  physRegistry reg;
  std::vector<fxInfo> cat;
  ASSERT_TRUE(modelRegisterRelease(reg, cat));
  const Status again = modelRegisterRelease(reg, cat);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "duplicate model effect \"phys:review-sonnet46-point-drift\"");
  EXPECT_EQ(cat.size(), 3u);
  EXPECT_EQ(reg.kinds.size(), 3u);
  EXPECT_EQ(physKindOf(reg, "phys:review-sonnet46-people-lift")->name, "REVIEW: Human lift");
}

}  // namespace
}  // namespace lw
