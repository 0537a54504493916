#include "base/homography_json.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "base/json.h"
#include "base/json_record.h"

namespace lw {
namespace {

struct Holder {
  std::optional<Homography> corr;
  Homography h = Homography::identity();
};
template <class IO>
void jsonFields(IO& io, Holder& r) {
  io("corr", r.corr, json::omitEmpty);
  io("h", r.h);
}

TEST(HomographyJSON, WrittenAsNineNumbersInRowOrder) {
  Holder r;
  EXPECT_EQ(json::marshal(r).value(), R"({"h":[1,0,0,0,1,0,0,0,1]})");
  r.corr = Homography{{1.1, -0.05, 120.5, 1e-7, 0.95, 40, 2e-5, -1e-5, 1}};
  const std::string text = json::marshal(r).value();
  EXPECT_EQ(text, R"({"corr":[1.1,-0.05,120.5,1e-7,0.95,40,0.00002,-0.00001,1],"h":[1,0,0,0,1,0,0,0,1]})");

  Holder back;
  ASSERT_TRUE(json::unmarshal(text, back));
  EXPECT_EQ(back.corr, r.corr);
  EXPECT_EQ(back.h, r.h);

  // Full precision survives the trip.
  const Homography fine{{0.1 + 0.2, 1.0 / 3, 2.0 / 3, 1e-300, 1e300, -0.0, 5e-324, 123456789.123456789, 1}};
  Homography again;
  ASSERT_TRUE(json::fromValue(json::toValue(fine), again));
  EXPECT_EQ(again, fine);

  Holder bad;
  bad.h[4] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(json::marshal(bad).has_value());
}

TEST(HomographyJSON, Reading) {
  Holder r;
  ASSERT_TRUE(json::unmarshal(R"({"h":null})", r));
  EXPECT_EQ(r.h, Homography::identity());
  ASSERT_TRUE(json::unmarshal(R"({"h":[2,3]})", r));
  EXPECT_EQ(r.h, (Homography{{2, 3, 0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_FALSE(json::unmarshal(R"({"h":"identity"})", r));
  EXPECT_FALSE(json::unmarshal(R"({"h":[1,"x",0,0,1,0,0,0,1]})", r));
}

}  // namespace
}  // namespace lw
