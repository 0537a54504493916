#include "app/registration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "project/project_store.h"

#include "effects/builtin/modern_chain.h"
#include "effects/core/fx_catalog.h"
#include "effects/core/fx_families.h"
#include "effects/physics/phys_kinds.h"
#include "show/ddm_themes.h"

namespace lw {
namespace {

TEST(Registration, StartupFillsAndFreezesTheCatalogue) {
  EXPECT_EQ(catalogFamilySteps().size(), 32u);
  ASSERT_TRUE(runStartupRegistration());
  ASSERT_TRUE(runStartupRegistration());  // a second call adds nothing
  const auto& cat = fxCatalog();
  ASSERT_EQ(cat.size(), 133u + 30 + 3);  // built-ins, simulated kinds, the wildlife rows, the released models
  EXPECT_EQ(cat[82].id, "phys:water");
  EXPECT_EQ(cat[132].id, "phys:game-bubbles");
  EXPECT_EQ(cat[133].id, "zever:animal-humpback-whale");
  EXPECT_EQ(cat[163].id, "phys:review-sonnet46-point-drift");
  EXPECT_TRUE(fxKnown("m-bats"));
  EXPECT_FALSE(fxKnown(""));
  EXPECT_EQ(physReg().kinds.size(), 51u + 3);
  EXPECT_TRUE(physKindOf("phys:ocean").has_value());
  const auto& words = packMediaWords().at("m-wisps");
  EXPECT_NE(std::find(words.begin(), words.end(), "soul"), words.end());
  // The routers' slots: the room passes and the modern front with its outline lights.
  const fxFamilies& fam = fxFamilyRegistry();
  EXPECT_NE(fam.fxAutoPlaceRoomUVForEffect, nullptr);
  EXPECT_NE(fam.fxEnhanceAllEffectsWithRoomDepthCtx, nullptr);
  EXPECT_NE(fam.fxModernLive, nullptr);
  EXPECT_NE(fam.fxModernLiveCoded, nullptr);
  EXPECT_NE(modernNeighbourRegistry().edgeRunnerLevel, nullptr);
  EXPECT_NE(modernNeighbourRegistry().scanIntroLevel, nullptr);
  // The released simulation models and the fallback look joined in the same run.
  EXPECT_TRUE(physKindOf("phys:review-sonnet46-point-drift").has_value());
  EXPECT_NE(fam.physFallbackPixel, nullptr);
}

// One list, every step named once, and the registries assembled only after every value and table they
// read was made in its own step.
TEST(Registration, OneOrderedListOfNamedSteps) {
  std::vector<std::string_view> names;
  for (const StartupStep& s : startupSteps()) {
    EXPECT_NE(s.run, nullptr) << s.name;
    names.push_back(s.name);
  }
  auto at = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(at(names[i]), static_cast<std::ptrdiff_t>(i)) << names[i];
  const auto assembly = at("catalogue and simulated-effect registry");
  ASSERT_LT(assembly, static_cast<std::ptrdiff_t>(names.size()));
  for (std::string_view made : {"run stamp", "UI queue", "zever family", "effect arithmetic tables", "modern route table"}) {
    EXPECT_LT(at(made), assembly) << made;
  }
  EXPECT_LT(assembly, at("released simulation models"));
  EXPECT_LT(at("room passes"), at("modern library"));
  EXPECT_EQ(names.back(), "physics fallback look");
}

TEST(Registration, AppHooksAreFilled) {
  App a;
  registerAppHooks(a);
  ASSERT_TRUE(a.services.catalogue);
  ASSERT_TRUE(a.services.releaseHiddenPhysID);
  EXPECT_EQ(a.services.catalogue().size(), fxCatalog().size());
  EXPECT_TRUE(a.services.releaseHiddenPhysID("phys:vx-human-walker"));
  setPostSaveHook(nullptr);  // the outline-history hook would record this process's later test saves
}

}  // namespace
}  // namespace lw
