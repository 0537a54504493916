#include "render/output_cube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "base/format.h"
#include "project/project.h"
#include "render/frame.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A cube of n points a side whose entry at (r, g, b) is f(r, g, b) of the grid coordinates 0..1.
template <class F>
std::string cubeText(int n, F f) {
  std::string s = format("LUT_3D_SIZE %d\n", n);
  for (int b = 0; b < n; ++b)
    for (int g = 0; g < n; ++g)
      for (int r = 0; r < n; ++r) {
        const auto o = f(r / double(n - 1), g / double(n - 1), b / double(n - 1));
        s += format("%.6f %.6f %.6f\n", o[0], o[1], o[2]);
      }
  return s;
}
std::string identityCube(int n) {
  return cubeText(n, [](double r, double g, double b) { return std::array<double, 3>{r, g, b}; });
}
const std::string kSwapRows = "LUT_3D_SIZE 2\n0 1 0\n0 1 1\n0 0 0\n0 0 1\n1 1 0\n1 1 1\n1 0 0\n1 0 1\n";

Frame ramp(std::int64_t w, std::int64_t h) {
  Frame f = newFrame(w, h);
  for (std::size_t i = 0; i < f.Pix.size(); ++i) f.Pix[i] = static_cast<std::uint8_t>(i * 7 + i / 5);
  return f;
}

// Runs one frame's cube step and lets the background examination finish.
std::shared_ptr<const Radiometric3DLUT> settle(OutputStage& st, const std::string& path) {
  st.outputCubeLUT(path);
  st.waitIdleForTesting();
  return st.outputCubeLUT(path);
}

TEST(OutputStage, CubeAppliesInBGROrderAndKeepsTheFourthByte) {
  Radiometric3DLUT lut;
  Frame f = newFrame(2, 1);
  f.Pix = {10, 20, 30, 7, 0, 255, 128, 9};  // B, G, R, x
  Frame same = f;
  applyCubeLUT(same, lut);  // no table: unchanged
  EXPECT_EQ(same.Pix, f.Pix);
  ASSERT_TRUE(lut.ImportCubeLUT(kSwapRows).has_value());  // red = blue, green = 1 - green, blue = red
  applyCubeLUT(f, lut);
  EXPECT_EQ(f.Pix, (std::vector<std::uint8_t>{30, 235, 10, 7, 128, 0, 0, 9}));

  // A frame big enough for the row workers gives the same bytes as pixel-by-pixel lookups.
  Frame big = ramp(400, 200);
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

TEST(OutputStage, IdentityCubesPassThroughAndAffineCubeIsWithinOne) {
  testing::TempDir tmp;
  for (int n : {2, 17, 33}) {
    FakeClock clock;
    OutputStage st(clock);
    const std::string path = (tmp / format("id%d.cube", n)).string();
    testing::writeFile(path, identityCube(n));
    testing::takeLogLines();
    Output out;
    out.brightness = out.gamma = 1;
    out.colorcube = path;
    Frame f = ramp(300, 240);  // above the parallel threshold
    const Frame before = f;
    st.applyOutputAt(f, out);
    st.waitIdleForTesting();
    st.applyOutputAt(f, out);
    EXPECT_EQ(f.Pix, before.Pix) << n;
    EXPECT_EQ(testing::takeLogLines(),
              std::vector<std::string>{format("Output color LUT %q loaded (%dx%dx%d) - identity, passthrough.", path, n, n, n)});
    EXPECT_EQ(st.cubeLUTStatus(path), "loaded but it is an identity LUT - brightness/gamma only");
  }
  FakeClock clock;
  OutputStage st(clock);
  const std::string path = (tmp / "affine.cube").string();
  testing::writeFile(path, cubeText(17, [](double r, double g, double b) {
                       return std::array<double, 3>{0.25 + 0.5 * b, 1 - 0.75 * g, 0.1 + 0.8 * r};
                     }));
  Output out;
  out.brightness = out.gamma = 1;
  out.colorcube = path;
  ASSERT_NE(settle(st, path), nullptr);
  EXPECT_EQ(st.cubeLUTStatus(path), "active: affine.cube (17x17x17)");
  Frame f = ramp(256, 256);
  const Frame before = f;
  st.applyOutputAt(f, out);
  auto near = [](int got, double want) { return std::abs(got - want * 255) <= 1.0; };
  for (std::size_t i = 0; i < f.Pix.size(); i += 4) {
    const double B = before.Pix[i] / 255.0, G = before.Pix[i + 1] / 255.0, R = before.Pix[i + 2] / 255.0;
    ASSERT_TRUE(near(f.Pix[i + 2], 0.25 + 0.5 * B)) << i;
    ASSERT_TRUE(near(f.Pix[i + 1], 1 - 0.75 * G)) << i;
    ASSERT_TRUE(near(f.Pix[i], 0.1 + 0.8 * R)) << i;
    ASSERT_EQ(f.Pix[i + 3], before.Pix[i + 3]);
  }
}

TEST(OutputStage, FileStatesAreExaminedOnceASecondAndLoggedOnce) {
  testing::TempDir tmp;
  FakeClock clock;
  OutputStage st(clock);
  const std::string path = (tmp / "look.cube").string();
  testing::takeLogLines();
  auto step = [&](const std::string& want) {
    clock.advance(1100ms);
    const auto cube = settle(st, path);
    const auto lines = testing::takeLogLines();
    EXPECT_EQ(lines.size(), want.empty() ? 0u : 1u) << want;
    if (!want.empty() && !lines.empty()) EXPECT_TRUE(lines.back().starts_with(format(want, path))) << lines.back();
    return cube;
  };
  const std::string bad = "UNREADABLE OR INVALID - no LUT applied, brightness/gamma only (details in the log)";
  EXPECT_EQ(st.cubeLUTStatus(path), "selected; waiting for next rendered frame");
  EXPECT_EQ(step("Output color LUT %q unreadable (stat "), nullptr);
  EXPECT_EQ(st.cubeLUTStatus(path), bad);
  EXPECT_EQ(step(""), nullptr);  // the same failure again: quiet
  fs::create_directories(path);
  EXPECT_EQ(step("Output color LUT %q is not a regular file - passthrough, show unaffected."), nullptr);
  fs::remove(path);
  testing::writeFile(path, "LUT_3D_SIZE 2\n0 0\n");
  EXPECT_EQ(step("Output color LUT %q unparsable (invalid cube LUT"), nullptr);
  testing::writeFile(path, identityCube(2) + "# identity\n");
  EXPECT_EQ(step("Output color LUT %q loaded (2x2x2) - identity, passthrough."), nullptr);
  // A load after a failure clears the failure from the status.
  EXPECT_EQ(st.cubeLUTStatus(path), "loaded but it is an identity LUT - brightness/gamma only");
  testing::writeFile(path, kSwapRows);
  const auto cube = step("Output color LUT %q loaded (2x2x2, tetrahedral) - active on final output.");
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(step(""), cube);

  // A rewrite is not looked at within the second, and is picked up on the examination after it.
  std::string exact = kSwapRows;
  while (exact.size() + 1000 < kCubeFileCap) exact += "#" + std::string(998, 'x') + "\n";
  exact += "#" + std::string(kCubeFileCap - exact.size() - 2, 'x') + "\n";
  ASSERT_EQ(exact.size(), kCubeFileCap);
  testing::writeFile(path, exact);
  clock.advance(500ms);
  EXPECT_EQ(st.outputCubeLUT(path), cube);
  st.waitIdleForTesting();
  EXPECT_TRUE(testing::takeLogLines().empty());
  clock.advance(500ms);  // one second after the last examination
  const auto capped = settle(st, path);
  EXPECT_EQ(testing::takeLogLines(),
            std::vector<std::string>{format("Output color LUT %q loaded (2x2x2, tetrahedral) - active on final output.", path)});
  ASSERT_NE(capped, nullptr);
  EXPECT_NE(capped, cube);  // the new version, exactly at the cap, was read
  testing::writeFile(path, exact + "x");
  EXPECT_EQ(step("Output color LUT %q is 8388609 bytes (cap 8 MB) - passthrough, show unaffected."), nullptr);
  EXPECT_EQ(st.cubeLUTStatus(path), bad);
  EXPECT_EQ(readCubeFileCapped(path).error().message(), "file exceeds 8388608 bytes");
}

TEST(OutputStage, StatusTexts) {
  testing::TempDir tmp;
  FakeClock clock;
  OutputStage st(clock);
  const std::string path = (tmp / "warm.cube").string();
  testing::writeFile(path, kSwapRows);
  EXPECT_EQ(st.cubeLUTStatus(""), "not set - brightness/gamma only");
  st.setCubeUnsaved(true);
  EXPECT_EQ(st.cubeLUTStatus(""), "cleared for this session - NOT SAVED: the saved LUT returns on restart");
  EXPECT_EQ(st.cubeLUTStatus(path), "selected; waiting for next rendered frame - NOT SAVED: session only");
  ASSERT_NE(settle(st, path), nullptr);
  EXPECT_EQ(st.cubeLUTStatus(path), "active: warm.cube (2x2x2) - NOT SAVED: session only");
  st.setCubeUnsaved(false);
  EXPECT_EQ(st.cubeLUTStatus(path), "active: warm.cube (2x2x2)");
  // Another path picked and not rendered yet.
  EXPECT_EQ(st.cubeLUTStatus(path + ".other"), "selected; waiting for next rendered frame");
}

TEST(OutputStage, BrightnessAndGamma) {
  FakeClock clock;
  OutputStage st(clock);
  Output out;
  auto run = [&](double b, double g) {
    out.brightness = b;
    out.gamma = g;
    Frame f = newFrame(256, 1);
    for (int i = 0; i < 256; ++i) f.Pix[static_cast<std::size_t>(4 * i)] = f.Pix[static_cast<std::size_t>(4 * i + 1)] =
        f.Pix[static_cast<std::size_t>(4 * i + 2)] = f.Pix[static_cast<std::size_t>(4 * i + 3)] = static_cast<std::uint8_t>(i);
    st.applyOutputAt(f, out);
    return f;
  };
  Frame f = run(1, 1);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(f.Pix[static_cast<std::size_t>(4 * i + 1)], i);
  f = run(0.5, 1);
  EXPECT_EQ(f.Pix[4 * 255], 127);  // truncated, not rounded
  EXPECT_EQ(f.Pix[4 * 255 + 3], 255);  // the fourth byte is never touched
  f = run(2, 1);
  for (int i = 128; i < 256; ++i) EXPECT_EQ(f.Pix[static_cast<std::size_t>(4 * i + 2)], 255);
  f = run(1, 2.2);
  EXPECT_EQ(f.Pix[4 * 64], static_cast<int>(std::pow(64 / 255.0, 1 / 2.2) * 255));
  // Not a finite positive number: counts as 1, said once.
  testing::takeLogLines();
  f = run(1, std::nan(""));
  run(1, std::nan(""));
  for (int i = 0; i < 256; ++i) EXPECT_EQ(f.Pix[static_cast<std::size_t>(4 * i)], i);
  EXPECT_EQ(testing::takeLogLines(), std::vector<std::string>{"Output gamma NaN is not a positive number - using 1."});
}

// Frames large enough for the row workers, with a last band shorter than the others (and one of a single
// pixel): every pixel mapped once, the fourth byte kept.
TEST(OutputStage, ByteTableOnTheRowWorkersMatchesThePixelLoop) {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 37 + 11) % 256);
  for (const auto [w, h] : {std::pair<std::int64_t, std::int64_t>{1920, 1080}, {333, 173}, {8193, 3}}) {
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    const Frame src = ramp(w, h);
    Frame f = src;
    applyByteTable(f, table);
    for (std::size_t i = 0; i < f.Pix.size(); ++i) {
      const std::uint8_t want = i % 4 == 3 ? src.Pix[i] : table[src.Pix[i]];
      ASSERT_EQ(f.Pix[i], want) << "byte " << i;
    }
  }
}

}  // namespace
}  // namespace lw
