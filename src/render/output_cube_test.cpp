#include "render/output_cube.h"

#include <gtest/gtest.h>

#include "base/format.h"
#include "render/frame.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

std::string cube2(const std::string& rows) { return "LUT_3D_SIZE 2\n" + rows; }
const std::string kIdentityRows = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
// Output red = input blue, green = 1 - input green, blue = input red.
const std::string kSwapRows = "0 1 0\n0 1 1\n0 0 0\n0 0 1\n1 1 0\n1 1 1\n1 0 0\n1 0 1\n";

TEST(OutputCube, AppliesToFrameBytesInBGROrder) {
  Radiometric3DLUT lut;
  Frame f = newFrame(2, 1);
  f.Pix = {10, 20, 30, 7, 0, 255, 128, 9};  // B, G, R, x
  Frame same = f;
  applyCubeLUT(same, lut);  // no table: unchanged
  EXPECT_EQ(same.Pix, f.Pix);
  ASSERT_TRUE(lut.ImportCubeLUT(cube2(kSwapRows)).has_value());
  applyCubeLUT(f, lut);
  EXPECT_EQ(f.Pix, (std::vector<std::uint8_t>{30, 235, 10, 7, 128, 0, 0, 9}));

  // A frame big enough for the row workers gives the same bytes as pixel-by-pixel lookups.
  Frame big = newFrame(300, 200);
  for (std::size_t i = 0; i < big.Pix.size(); ++i) big.Pix[i] = static_cast<std::uint8_t>(i * 7 + i / 5);
  const Frame before = big;
  applyCubeLUT(big, lut);
  const LutSnapshot s = lut.snapshot();
  for (std::size_t i = 0; i < big.Pix.size(); i += 4 * 997) {
    const auto o = lookupTetrahedral(*s.table, s.n, before.Pix[i + 2] / 255.0f, before.Pix[i + 1] / 255.0f,
                                     before.Pix[i] / 255.0f);
    EXPECT_EQ(big.Pix[i + 2], static_cast<int>(o[0] * 255 + 0.5f));
    EXPECT_EQ(big.Pix[i + 3], before.Pix[i + 3]);
  }
}

TEST(OutputCube, LoadsOncePerFileStateAndLogsEachState) {
  testing::TempDir tmp;
  FakeClock clock;
  OutputCube oc(clock);
  testing::takeLogLines();
  const std::string path = (tmp / "look.cube").string();
  auto step = [&](const std::string& want) {
    clock.advance(std::chrono::milliseconds(1100));
    const auto cube = oc.cubeFor(path);
    const auto lines = testing::takeLogLines();
    EXPECT_EQ(lines.size(), want.empty() ? 0u : 1u) << want;
    if (!want.empty() && !lines.empty()) EXPECT_TRUE(lines.back().starts_with(format(want, path))) << lines.back();
    return cube;
  };
  EXPECT_EQ(oc.cubeFor(""), nullptr);
  EXPECT_EQ(step("Output color LUT %q unreadable ("), nullptr);
  EXPECT_EQ(step(""), nullptr);  // same state: quiet
  fs::create_directories(path);
  EXPECT_EQ(step("Output color LUT %q is not a regular file - passthrough, show unaffected."), nullptr);
  fs::remove(path);
  testing::writeFile(path, "LUT_3D_SIZE 2\n0 0\n");
  EXPECT_EQ(step("Output color LUT %q unparsable (invalid cube LUT: malformed data row \"0 0\")"), nullptr);
  testing::writeFile(path, cube2(kIdentityRows) + "# identity\n");
  EXPECT_EQ(step("Output color LUT %q loaded (2x2x2) - identity, passthrough."), nullptr);
  testing::writeFile(path, cube2(kSwapRows));
  const auto cube = step("Output color LUT %q loaded (2x2x2, tetrahedral) - active on final output.");
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(step(""), cube);
  // Within a second the file is not looked at again.
  testing::writeFile(path, std::string(kCubeFileCap + 1, '#'));
  EXPECT_EQ(oc.cubeFor(path), cube);
  EXPECT_EQ(step("Output color LUT %q is 8388609 bytes (cap 8 MB) - passthrough, show unaffected."), nullptr);
  EXPECT_EQ(readCubeFileCapped(path).error().message(), "file exceeds 8388608 bytes");
}

}  // namespace
}  // namespace lw
