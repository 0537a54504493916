#include "effects/core/fx_layout_class.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(FxLayoutClass, Labels) {
  struct Case {
    const char* label;
    const char* cls;
  } cases[] = {{"  Chair ", "seat"}, {"TV", "screen"},        {"Window", "window"},  {"windows", "object"},
               {"table lamp", "object"}, {"", "object"},  {"Bookshelf", "storage"}, {"lantern", "lamp"},
               {"\tvase\n", "vessel"}, {"Picture", "picture"}, {"door", "door"}};
  for (const Case& c : cases) EXPECT_EQ(modernLayoutClass(c.label), c.cls) << c.label;
}

TEST(FxLayoutClass, LayoutKeepsPresentRectanglesInOrder) {
  EXPECT_TRUE(modernLayoutFor({}).empty());
  fxOutline a{{{0, 0}, {1, 1}, {0, 1}}, "", 0.1, 0.1, 0.3, 0.3};
  fxOutline b{{}, "", 0.5, 0.5, 0.9, 0.9};
  std::vector<fxLayoutCandidate> cands{{std::nullopt, "chair"}, {a, "Sofa"}, {b, "painting"}};
  std::vector<fxOutline> got = modernLayoutFor(cands);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Kind, "seat");
  EXPECT_TRUE(got[0].Contour.empty());
  EXPECT_EQ(got[1].Kind, "object");
  EXPECT_EQ(got[1].X0, 0.5);
}

}  // namespace
}  // namespace lw
