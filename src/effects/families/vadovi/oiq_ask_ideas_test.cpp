#include "effects/families/vadovi/oiq_ask_ideas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lw {
namespace {

TEST(OiqAskIdeas, ListOrderAndMaterialTests) {
  const auto& ideas = oiqAskIdeas();
  ASSERT_EQ(ideas.size(), 27u);
  EXPECT_EQ(ideas[0].label, "WOOD");
  EXPECT_EQ(ideas[5].words, std::vector<std::string>{"plastic"});
  EXPECT_EQ(ideas[24].label, "");
  EXPECT_EQ(ideas[26].label, "SMALLEST");
  const auto& wide = ideas[21].words;
  EXPECT_NE(std::find(wide.begin(), wide.end(), "long"), wide.end());
  EXPECT_NE(std::find(wide.begin(), wide.end(), "flat"), wide.end());
  for (int i = 0; i < 9; ++i) {
    EXPECT_TRUE(ideas[i].test) << i;
    EXPECT_FALSE(ideas[i].rank) << i;
  }
  oiqAskObj o;
  o.Mat = "wood";
  EXPECT_TRUE(ideas[0].test(o));
  o.Mat = "Wood";
  EXPECT_FALSE(ideas[0].test(o));
  o.Mat = "plant";
  EXPECT_TRUE(ideas[8].test(o));  // "ALIVE" answers by the material word "plant"
  EXPECT_FALSE(ideas[0].test(o));
}

}  // namespace
}  // namespace lw
