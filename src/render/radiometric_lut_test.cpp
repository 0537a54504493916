#include "render/radiometric_lut.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/format.h"
#include "platform/process.h"

namespace lw {
namespace {

// A smooth, clearly non-linear table, so interpolation errors show.
LutTable curvyTable(int n) {
  LutTable t;
  for (int b = 0; b < n; ++b)
    for (int g = 0; g < n; ++g)
      for (int r = 0; r < n; ++r) {
        const float x = static_cast<float>(r) / static_cast<float>(n - 1);
        const float y = static_cast<float>(g) / static_cast<float>(n - 1);
        const float z = static_cast<float>(b) / static_cast<float>(n - 1);
        t.push_back(std::pow(x, 2.2f) * 0.7f + 0.3f * z * y);
        t.push_back(0.5f + 0.5f * std::sin(3 * y + x));
        t.push_back(std::sqrt(z) * (1 - 0.4f * x));
      }
  return t;
}

std::string cubeText(int n, const LutTable& t) {
  std::string s = format("TITLE \"test\"\nLUT_3D_SIZE %d\n", n);
  char buf[96];
  for (std::size_t i = 0; i < t.size(); i += 3) {
    std::snprintf(buf, sizeof buf, "%.7f %.7f %.7f\n", t[i], t[i + 1], t[i + 2]);
    s += buf;
  }
  return s;
}

LutTable identityTable(int n) {
  LutTable t;
  for (int b = 0; b < n; ++b)
    for (int g = 0; g < n; ++g)
      for (int r = 0; r < n; ++r)
        for (int v : {r, g, b}) t.push_back(static_cast<float>(v) / static_cast<float>(n - 1));
  return t;
}

TEST(RadiometricLut, FreshRecordHasNoTable) {
  Radiometric3DLUT lut;
  EXPECT_EQ(lut.GridDim(), 0);
  EXPECT_EQ(lut.snapshot().n, 0);
  EXPECT_EQ(lut.snapshot().table, nullptr);
}

TEST(RadiometricLut, IdentityTableReturnsInputAtAnySize) {
  for (int n : {2, 3, 17, 128}) {
    const LutTable t = identityTable(n);
    for (float r : {0.0f, 0.1234f, 0.5f, 0.999f, 1.0f})
      for (float g : {0.0f, 0.77f, 1.0f})
        for (float b : {0.3f, 1.0f}) {
          const auto o = lookupTetrahedral(t, n, r, g, b);
          EXPECT_NEAR(o[0], r, 1e-5) << n;
          EXPECT_NEAR(o[1], g, 1e-5) << n;
          EXPECT_NEAR(o[2], b, 1e-5) << n;
        }
  }
}

TEST(RadiometricLut, EdgesAndOutOfRangeInputsUseBorderCells) {
  const int n = 5;
  const LutTable t = curvyTable(n);
  auto cell = [&](int r, int g, int b) { return &t[3 * static_cast<std::size_t>(r + n * (g + n * b))]; };
  const auto top = lookupTetrahedral(t, n, 1, 1, 1);
  const auto over = lookupTetrahedral(t, n, 7, 2, NAN);  // NaN counts as 0
  for (int c = 0; c < 3; ++c) {
    EXPECT_FLOAT_EQ(top[c], cell(4, 4, 4)[c]);
    EXPECT_FLOAT_EQ(over[c], cell(4, 4, 0)[c]);
    EXPECT_FLOAT_EQ(lookupTetrahedral(t, n, -1, 0, 0)[c], cell(0, 0, 0)[c]);
  }
}

// Each of the six orderings of the fractions, against a plain barycentric reading of the same cube: the
// point is the weighted sum of the four corners of the tetrahedron that holds it, found from the sorted
// fractions, independently of the branch chain under test.
TEST(RadiometricLut, EveryTetrahedronMatchesSortedFractionForm) {
  const int n = 3;
  const LutTable t = curvyTable(n);
  const float cases[][3] = {{0.3f, 0.2f, 0.1f}, {0.3f, 0.1f, 0.2f}, {0.2f, 0.1f, 0.3f},
                            {0.1f, 0.2f, 0.3f}, {0.1f, 0.3f, 0.2f}, {0.2f, 0.3f, 0.1f},
                            {0.2f, 0.2f, 0.2f}, {0.35f, 0.35f, 0.1f}, {0.1f, 0.35f, 0.35f}};
  for (const auto& f : cases) {
    // Fractions inside the cell starting at (0, 1, 0): inputs (f / 2, (1 + f) / 2, f / 2).
    const float in[3] = {f[0] / 2, (1 + f[1]) / 2, f[2] / 2};
    const float d[3] = {in[0] * 2, in[1] * 2 - 1, in[2] * 2};
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int a, int b) { return d[a] > d[b]; });
    int corner[3] = {0, 1, 0};
    float expect[3] = {0, 0, 0};
    float prev = 1;
    auto add = [&](float w) {
      const float* c = &t[3 * static_cast<std::size_t>(corner[0] + n * (corner[1] + n * corner[2]))];
      for (int k = 0; k < 3; ++k) expect[k] += w * c[k];
    };
    for (int step = 0; step < 3; ++step) {
      add(prev - d[order[step]]);
      prev = d[order[step]];
      corner[order[step]] += 1;
    }
    add(prev);
    const auto got = lookupTetrahedral(t, n, in[0], in[1], in[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expect[k], 2e-6) << f[0] << " " << f[1] << " " << f[2];
  }
}

TEST(RadiometricLut, ExportImportRoundTripsToSixDecimals) {
  Radiometric3DLUT a;
  ASSERT_TRUE(a.ImportCubeLUT(cubeText(4, curvyTable(4))).has_value());
  const std::string text = a.ExportCubeLUT();
  EXPECT_TRUE(text.starts_with("# Lumaweave Native Radiometric 3D LUT\nLUT_3D_SIZE 4\nDOMAIN_MIN 0.0 0.0 0.0\n"
                               "DOMAIN_MAX 1.0 1.0 1.0\n\n"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5 + 64);
  Radiometric3DLUT b;
  ASSERT_TRUE(b.ImportCubeLUT(text).has_value());
  EXPECT_EQ(b.ExportCubeLUT(), text);
  const auto sa = a.snapshot(), sb = b.snapshot();
  ASSERT_EQ(sb.n, 4);
  for (std::size_t i = 0; i < sa.table->size(); ++i) EXPECT_NEAR((*sa.table)[i], (*sb.table)[i], 6e-7);
}

TEST(RadiometricLut, ImportErrors) {
  const std::string two8 = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
  const std::string big(1'048'577, 'x');
  struct Case {
    std::string text, err;
  } cases[] = {
      {"LUT_3D_SIZE 1\n", "invalid cube LUT: line 1: LUT_3D_SIZE must be a whole number from 2 to 128"},
      {"# c\nLUT_3D_SIZE 129\n", "invalid cube LUT: line 2: LUT_3D_SIZE must be a whole number from 2 to 128"},
      {"LUT_3D_SIZE two\n", "invalid cube LUT: line 1: LUT_3D_SIZE must be a whole number from 2 to 128"},
      {"LUT_3D_SIZE\n" + two8, "invalid cube LUT data: size 0 with 8 entries"},
      {"LUT_3D_SIZE 2\n" + two8.substr(6), "invalid cube LUT data: size 2 with 7 entries"},
      {"LUT_3D_SIZE 2\n" + two8 + "1 1 1\n", "invalid cube LUT data: size 2 with 9 entries"},
      {"DOMAIN_MIN 0 0\n", "invalid cube LUT: line 1: DOMAIN_MIN needs three numbers"},
      {"DOMAIN_MAX 1 x 1\n", "invalid cube LUT: line 1: DOMAIN_MAX value 2 is not a finite number"},
      {"DOMAIN_MIN 0 nan 0\n", "invalid cube LUT: line 1: DOMAIN_MIN value 2 is not a finite number"},
      {"LUT_3D_SIZE 2\nDOMAIN_MAX 1 0.99 1\n" + two8, "invalid cube LUT: line 2: DOMAIN_MAX other than 1 1 1 is unsupported"},
      {"LUT_3D_SIZE 2\r\n\r\nDOMAIN_MIN 0 0 0.5\n" + two8,
       "invalid cube LUT: line 3: DOMAIN_MIN other than 0 0 0 is unsupported"},
      {"LUT_1D_SIZE 16\n", "invalid cube LUT: LUT_1D_SIZE shaper LUTs are unsupported"},
      {"LUT_3D_INPUT_RANGE 0 1\n", "invalid cube LUT: line 1: value 1 is not a finite number"},
      {"0 0\n", "invalid cube LUT: line 1: expected a keyword or a data row of three numbers"},
      {"0 NaN 0\n", "invalid cube LUT: line 1: value 2 is not a finite number"},
      {"LUT_3D_SIZE 2\n0 0 0\n0 0 -Inf\n", "invalid cube LUT: line 3: value 3 is not a finite number"},
      {"0 1e39 0\n", "invalid cube LUT: line 1: value 2 is not a finite number"},
      {"\xEF\xBB\xBFLUT_3D_SIZE 2\n", "invalid cube LUT: line 1: expected a keyword or a data row of three numbers"},
      {"LUT_3D_SIZE 2\n" + big + "\n", "invalid cube LUT: read error: line 2 longer than 1048576 bytes"},
      // Text of another kind of file: the error tells where, never what.
      {"root:x:0:0:root:/root:/bin/bash\n", "invalid cube LUT: line 1: expected a keyword or a data row of three numbers"},
      {"user = alice\npassword = hunter2\n", "invalid cube LUT: line 1: value 1 is not a finite number"},
  };
  for (const auto& c : cases) {
    Radiometric3DLUT lut;
    const Status st = lut.ImportCubeLUT(c.text);
    ASSERT_FALSE(st.has_value()) << c.err;
    EXPECT_EQ(st.error().message(), c.err);
    EXPECT_EQ(lut.GridDim(), 0);
  }
}

TEST(RadiometricLut, LenientFormsAreAcceptedAndFailureKeepsTable) {
  Radiometric3DLUT lut;
  const std::string text =
      "  # comment\r\nTITLE \"x\"\r\n0 0 0\r\n\r\n   LUT_3D_SIZE 2  \r\nDOMAIN_MIN 0 0.0000005 0\r\n1.5 -0.2 0\n"
      "0 1 0\n1 1 0\n#mid\n0 0 1\n1 0 1\n0 1 1\n1 1 1\nDOMAIN_MAX 1 1 1";
  ASSERT_TRUE(lut.ImportCubeLUT(text).has_value());
  EXPECT_EQ(lut.GridDim(), 2);
  EXPECT_FLOAT_EQ(lut.LookupTetrahedral(1, 0, 0)[0], 1.5f);
  EXPECT_FLOAT_EQ(lut.LookupTetrahedral(1, 0, 0)[1], -0.2f);
  ASSERT_FALSE(lut.ImportCubeLUT("LUT_3D_SIZE 3\n").has_value());
  EXPECT_EQ(lut.GridDim(), 2);
  EXPECT_FLOAT_EQ(lut.LookupTetrahedral(1, 0, 0)[0], 1.5f);
}

TEST(RadiometricLut, CalibrateSurfaceModel) {
  Radiometric3DLUT lut;
  lut.SetGridDim(3);
  lut.CalibrateSurface({0.1f, 0.0f, 0.2f}, {0.9f, 0.03f, 1.4f}, 0);
  EXPECT_EQ(lut.Gamma(), 2.2);
  EXPECT_FLOAT_EQ(lut.ProjectorGain()[0], 0.8f);
  EXPECT_FLOAT_EQ(lut.ProjectorGain()[1], 0.05f);
  EXPECT_FLOAT_EQ(lut.SurfaceAlbedo()[1], 0.1f);
  EXPECT_FLOAT_EQ(lut.SurfaceAlbedo()[2], 1.0f);
  const auto snap = lut.snapshot();
  ASSERT_EQ(snap.n, 3);
  // Cell (1, 2, 0): red input 0.5, green 1 (clamped to 1 after the tiny gain), blue 0 (below ambient: 0).
  const float* c = &(*snap.table)[3 * (1 + 3 * 2)];
  const double red = std::pow((std::pow(0.5, 2.2) - std::pow(0.1f, 2.2)) / 0.8f, 1 / 2.2);
  EXPECT_NEAR(c[0], red, 1e-6);
  EXPECT_FLOAT_EQ(c[1], 1.0f);
  EXPECT_FLOAT_EQ(c[2], 0.0f);
}

// The lookup against ffmpeg's tetrahedral 3D LUT filter on every colour of a coarse RGB grid.
TEST(RadiometricLut, MatchesFfmpegTetrahedral) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const int n = 9;
  const LutTable t = curvyTable(n);
  const auto dir = std::filesystem::temp_directory_path() / format("lw_lut_%d", static_cast<int>(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream(dir / "lut.cube") << cubeText(n, t);
  }
  std::string raw;
  const int steps[] = {0, 1, 17, 40, 63, 64, 100, 127, 128, 131, 190, 222, 254, 255, 77, 5};
  for (int r : steps)
    for (int g : steps)
      for (int b : steps) raw += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
  {
    std::ofstream(dir / "in.rgb", std::ios::binary) << raw;
  }
  ProcessSpec spec;
  spec.argv = {"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "64x64",
                                        "-i", (dir / "in.rgb").string(), "-vf",
                                        "lut3d=file=" + (dir / "lut.cube").string() + ":interp=tetrahedral", "-f",
                                        "rawvideo", "-pix_fmt", "rgb24", (dir / "out.rgb").string()};
  const auto res = runProcess(spec, std::chrono::seconds(30));
  ASSERT_TRUE(res.has_value());
  ASSERT_TRUE(res->ok()) << res->err;
  std::ifstream in(dir / "out.rgb", std::ios::binary);
  const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  ASSERT_EQ(out.size(), raw.size());
  int worst = 0;
  for (std::size_t i = 0; i < raw.size(); i += 3) {
    const auto o = lookupTetrahedral(t, n, static_cast<unsigned char>(raw[i]) / 255.0f,
                                     static_cast<unsigned char>(raw[i + 1]) / 255.0f,
                                     static_cast<unsigned char>(raw[i + 2]) / 255.0f);
    for (int c = 0; c < 3; ++c) {
      const int mine = static_cast<int>(std::lround(std::clamp(o[c], 0.0f, 1.0f) * 255));
      worst = std::max(worst, std::abs(mine - static_cast<unsigned char>(out[i + c])));
    }
  }
  EXPECT_LE(worst, 1);
}

}  // namespace
}  // namespace lw
