#include "app/registration.h"

#include <gtest/gtest.h>

#include "effects/builtin/modern_chain.h"
#include "effects/core/fx_catalog.h"
#include "effects/core/fx_families.h"
#include "effects/physics/phys_kinds.h"
#include "show/ddm_themes.h"

namespace lw {
namespace {

TEST(Registration, StartupFillsAndFreezesTheCatalogue) {
  EXPECT_EQ(catalogFamilySteps().size(), 32u);
  runStartupRegistration();
  runStartupRegistration();  // a second call adds nothing
  const auto& cat = fxCatalog();
  ASSERT_EQ(cat.size(), 133u + 30);  // built-ins, simulated kinds, then the wildlife rows
  EXPECT_EQ(cat[82].id, "phys:water");
  EXPECT_EQ(cat[132].id, "phys:game-bubbles");
  EXPECT_EQ(cat[133].id, "zever:animal-humpback-whale");
  EXPECT_TRUE(fxKnown("m-bats"));
  EXPECT_FALSE(fxKnown(""));
  EXPECT_EQ(physReg().kinds.size(), 51u);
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
}

}  // namespace
}  // namespace lw
