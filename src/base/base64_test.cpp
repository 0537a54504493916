#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lw {
namespace {

TEST(Base64, EncodesAndRoundTrips) {
  for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xff\xfe\xfd\xfc", "//79/A=="}}) {
    EXPECT_EQ(base64Encode(in), out);
    EXPECT_EQ(base64Decode(out).value(), in);
  }
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 255u, 256u}) {
    EXPECT_EQ(base64Decode(base64Encode(bytes.substr(0, n))).value(), bytes.substr(0, n)) << n;
  }
}

TEST(Base64, DecodeRefusesAnythingButStrictText) {
  for (const char* bad : {"YQ=", "Y=Q=", "====", "A===", "Zm9v\n", " Zm9v", "Zm9v====", "Zm-v", "Zm_v", "Zg=a"}) {
    auto r = base64Decode(bad);
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_EQ(r.error().message(), "illegal base64 data") << bad;
  }
}

}  // namespace
}  // namespace lw
