#include "base/robust_homography.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace lw {
namespace {

const Homography kI = Homography::identity();

// An independent reference fit: the textbook normalised direct linear transform, solving for all nine
// entries as the eigenvector of AᵀA with the smallest eigenvalue (cyclic Jacobi rotations), with no
// fixed element and no regularisation.
Homography referenceDLT(const std::vector<Pt>& src, const std::vector<Pt>& dst) {
  auto similarity = [](const std::vector<Pt>& pts) {
    double mx = 0, my = 0;
    for (const Pt& p : pts) mx += p.x, my += p.y;
    mx /= pts.size();
    my /= pts.size();
    double d = 0;
    for (const Pt& p : pts) d += std::hypot(p.x - mx, p.y - my);
    const double s = std::sqrt(2.0) * pts.size() / d;
    return std::array<double, 3>{s, -s * mx, -s * my};
  };
  const auto ts = similarity(src), td = similarity(dst);
  double ata[9][9] = {};
  for (std::size_t i = 0; i < src.size(); ++i) {
    const double x = ts[0] * src[i].x + ts[1], y = ts[0] * src[i].y + ts[2];
    const double u = td[0] * dst[i].x + td[1], v = td[0] * dst[i].y + td[2];
    const double rows[2][9] = {{-x, -y, -1, 0, 0, 0, u * x, u * y, u}, {0, 0, 0, -x, -y, -1, v * x, v * y, v}};
    for (const auto& r : rows) {
      for (int a = 0; a < 9; ++a) {
        for (int b = 0; b < 9; ++b) ata[a][b] += r[a] * r[b];
      }
    }
  }
  double vec[9][9] = {};
  for (int a = 0; a < 9; ++a) vec[a][a] = 1;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (int p = 0; p < 9; ++p) {
      for (int q = p + 1; q < 9; ++q) off += ata[p][q] * ata[p][q];
    }
    if (off < 1e-30) break;
    for (int p = 0; p < 9; ++p) {
      for (int q = p + 1; q < 9; ++q) {
        if (ata[p][q] == 0) continue;
        const double theta = (ata[q][q] - ata[p][p]) / (2 * ata[p][q]);
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < 9; ++k) {
          const double akp = ata[k][p], akq = ata[k][q];
          ata[k][p] = c * akp - s * akq;
          ata[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 9; ++k) {
          const double apk = ata[p][k], aqk = ata[q][k];
          ata[p][k] = c * apk - s * aqk;
          ata[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < 9; ++k) {
          const double vkp = vec[k][p], vkq = vec[k][q];
          vec[k][p] = c * vkp - s * vkq;
          vec[k][q] = s * vkp + c * vkq;
        }
      }
    }
  }
  int smallest = 0;
  for (int a = 1; a < 9; ++a) {
    if (ata[a][a] < ata[smallest][smallest]) smallest = a;
  }
  Homography hn;
  for (int a = 0; a < 9; ++a) hn[a] = vec[a][smallest];
  const Homography tsH{{ts[0], 0, ts[1], 0, ts[0], ts[2], 0, 0, 1}};
  const Homography tdInv{{1 / td[0], 0, -td[1] / td[0], 0, 1 / td[0], -td[2] / td[0], 0, 0, 1}};
  return tdInv.mul(hn.mul(tsH)).normalized();
}

// Camera points normalised to 0..1 onto projector points normalised to 0..1.
const Homography kTruth{{0.82, 0.07, 0.06, -0.05, 0.78, 0.11, 0.12, -0.09, 1}};
constexpr int kW = 1920, kH = 1080;

struct Pairs {
  std::vector<Pt> src, dst;
  std::vector<int> exact;  // indices of the exact pairs, ascending
};

// 100 exact pairs and 30 pairs displaced by 50 projector pixels, interleaved.
Pairs withOutliers() {
  Pairs p;
  std::uint64_t s = 12345;
  auto rnd = [&] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) / 9007199254740992.0;
  };
  for (int i = 0; i < 130; ++i) {
    const Pt c{0.05 + 0.9 * rnd(), 0.05 + 0.9 * rnd()};
    Pt q = kTruth.apply(c.x, c.y);
    if (i % 13 == 5 || i % 13 == 9 || i % 13 == 11) {
      const double a = 6.283185307179586 * rnd();
      q.x += 50 * std::cos(a) / kW;
      q.y += 50 * std::sin(a) / kH;
    } else {
      p.exact.push_back(i);
    }
    p.src.push_back(c);
    p.dst.push_back(q);
  }
  return p;
}

TEST(RansacHPx, FindsExactlyTheInliersAndMatchesAnIndependentFit) {
  const Pairs p = withOutliers();
  ASSERT_EQ(p.exact.size(), 100u);
  const RansacFit fit = ransacHPx(p.src, p.dst, 400, 2.5, kW, kH);
  ASSERT_TRUE(fit.ok);
  EXPECT_EQ(fit.inliers, p.exact);
  for (int i : p.exact) {
    EXPECT_LT(reprojErrPx(std::span(&p.src[i], 1), std::span(&p.dst[i], 1), fit.h, kW, kH)[0], 0.01);
  }

  std::vector<Pt> si, di;
  for (int i : p.exact) si.push_back(p.src[i]), di.push_back(p.dst[i]);
  const Homography ref = referenceDLT(si, di);
  for (const Pt c : {Pt{0, 0}, Pt{1, 0}, Pt{1, 1}, Pt{0, 1}}) {
    const Pt a = fit.h.apply(c.x, c.y), b = ref.apply(c.x, c.y);
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
  }

  // The same input gives the same answer to the bit, again and on other threads.
  const RansacFit again = ransacHPx(p.src, p.dst, 400, 2.5, kW, kH);
  EXPECT_EQ(again.h, fit.h);
  EXPECT_EQ(again.inliers, fit.inliers);
  std::vector<RansacFit> par(4);
  {
    std::vector<std::jthread> ts;
    for (auto& r : par) ts.emplace_back([&] { r = ransacHPx(p.src, p.dst, 400, 2.5, kW, kH); });
  }
  for (const RansacFit& r : par) {
    EXPECT_EQ(r.h, fit.h);
    EXPECT_EQ(r.inliers, fit.inliers);
  }
}

TEST(RansacHPx, SmallAndDegenerateInputs) {
  const std::vector<Pt> quad = {{0.1, 0.2}, {0.8, 0.15}, {0.9, 0.9}, {0.05, 0.7}};
  const std::vector<Pt> sq = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<Pt> five = sq, fiveDst = quad;
  five.push_back({0.5, 0.5});
  fiveDst.push_back(fitH(sq, quad).h.apply(0.5, 0.5));
  const std::vector<Pt> line = {{0, 0}, {0.1, 0.1}, {0.2, 0.2}, {0.3, 0.3}, {0.4, 0.4}, {0.5, 0.5}};
  struct Case {
    std::string name;
    std::vector<Pt> src, dst;
    int iterations;
    double thresh;
    bool ok;
    std::vector<int> inliers;
  };
  const Case cases[] = {
      {"three pairs", {sq[0], sq[1], sq[2]}, {quad[0], quad[1], quad[2]}, 400, 2.5, false, {}},
      {"four pairs, no iterations asked", sq, quad, 0, 2.5, true, {0, 1, 2, 3}},
      {"five pairs, no iterations", five, fiveDst, 0, 2.5, false, {}},
      {"five pairs", five, fiveDst, 50, 2.5, true, {0, 1, 2, 3, 4}},
      {"every sample on a line", line, line, 100, 2.5, false, {}},
      {"no sample reaches four inliers", five, fiveDst, 50, 0, false, {}},
      {"lists of different lengths", five, quad, 50, 2.5, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RansacFit r = ransacHPx(c.src, c.dst, c.iterations, c.thresh, kW, kH);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.inliers, c.inliers);
    if (!c.ok) EXPECT_EQ(r.h, kI);
  }
  // With four pairs the one sample is pairs 0..3, refitted on its inliers: the plain fit of all four.
  EXPECT_EQ(ransacHPx(sq, quad, 400, 2.5, kW, kH).h, fitH(sq, quad).h);
}

TEST(RansacHPx, ResidualEqualToThresholdIsNotAnInlier) {
  // With four pairs the fit is known, so its largest pixel residual can be used as the threshold.
  const std::vector<Pt> src = {{0.1, 0.1}, {0.9, 0.2}, {0.8, 0.85}, {0.15, 0.9}};
  const std::vector<Pt> dst = {{0.12, 0.05}, {0.95, 0.1}, {0.7, 0.95}, {0.2, 0.8}};
  const std::vector<double> res = reprojErrPx(src, dst, fitH(src, dst).h, kW, kH);
  const double worst = *std::max_element(res.begin(), res.end());
  EXPECT_FALSE(ransacHPx(src, dst, 1, worst, kW, kH).ok);  // three inliers left
  const RansacFit above = ransacHPx(src, dst, 1, std::nextafter(worst, 1.0), kW, kH);
  EXPECT_TRUE(above.ok);
  EXPECT_EQ(above.inliers.size(), 4u);
}

TEST(AdaptiveThreshPx, FromTheMedianResidual) {
  // A grid of exact pairs, each doubled with ±d pixels in x so that the direct fit stays near the truth and
  // the median residual is about d.
  auto pairs = [](double d, std::vector<Pt>& src, std::vector<Pt>& dst) {
    for (int y = 0; y <= 6; ++y) {
      for (int x = 0; x <= 6; ++x) {
        const Pt c{0.1 + x * 0.13, 0.1 + y * 0.13};
        const Pt q = kTruth.apply(c.x, c.y);
        for (const double sgn : {1.0, -1.0}) {
          src.push_back(c);
          dst.push_back({q.x + sgn * d / kW, q.y});
        }
      }
    }
  };
  struct Case {
    double d;
    int width;
    double want, tol;
  };
  const Case cases[] = {
      {0, 1920, 2, 0},           // perfect pairs: 3·0 + 1 raised to the floor of 2
      {4, 1920, 13, 1e-3},       // 3·4 + 1
      {20, 1920, 28.8, 1e-12},   // 61 capped at 0.015 · 1920
      {0, 100, 1.5, 1e-12},      // a base under the floor of 2 still wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    std::vector<Pt> src, dst;
    pairs(c.d, src, dst);
    EXPECT_NEAR(adaptiveThreshPx(src, dst, c.width, kH), c.want, c.tol);
  }
  // A failed direct fit gives the base.
  const std::vector<Pt> three = {{0, 0}, {1, 0}, {0, 1}};
  EXPECT_DOUBLE_EQ(adaptiveThreshPx(three, three, 1920, 1080), 28.8);
  EXPECT_DOUBLE_EQ(adaptiveThreshPx({}, {}, 1920, 1080), 28.8);
}

TEST(FiducialPredictor, Modes) {
  std::vector<Pt> cam, proj;
  for (int i = 0; i < 12; ++i) {
    const Pt c{0.1 + 0.07 * i, 0.2 + 0.05 * ((i * 7) % 12)};
    cam.push_back(c);
    proj.push_back(kTruth.apply(c.x, c.y));
  }
  const std::array<Pt, 4> unit = {Pt{0, 0}, Pt{1, 0}, Pt{1, 1}, Pt{0, 1}};
  const std::array<Pt, 4> quad = {Pt{100, 50}, Pt{1800, 80}, Pt{1850, 1000}, Pt{60, 1020}};
  const std::array<Pt, 4> onALine = {Pt{0, 0}, Pt{1, 1}, Pt{2, 2}, Pt{3, 3}};
  struct Case {
    std::string name;
    PredictorMap map;
    bool ok;
  };
  const Case cases[] = {
      {"camera with three pairs", {"camera", std::span(cam).first(3), std::span(proj).first(3), {}, {}}, false},
      {"camera with pairs", {"camera", cam, proj, {}, {}}, true},
      {"manual on the unit square", {"manual", {}, {}, unit, {}}, true},
      {"manual with source corners", {"manual", {}, {}, quad, unit}, true},
      {"manual with corners on a line", {"manual", {}, {}, onALine, {}}, false},
      {"no mode", {"", cam, proj, unit, {}}, false},
      {"identity mode", {"identity", cam, proj, unit, {}}, false},
      {"mode case matters", {"Camera", cam, proj, {}, {}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Predictor p = fiducialPredictor(c.map);
    EXPECT_EQ(p.ok, c.ok);
    if (!c.ok) {
      EXPECT_EQ(p.forward, Homography::zero());
      EXPECT_EQ(p.inverse, Homography::zero());
      continue;
    }
    // The inverse takes projector points back.
    const Pt there = p.forward.apply(0.3, 0.6);
    const Pt back = p.inverse.apply(there.x, there.y);
    EXPECT_NEAR(back.x, 0.3, 1e-9);
    EXPECT_NEAR(back.y, 0.6, 1e-9);
  }
  const Predictor unitMap = fiducialPredictor({"manual", {}, {}, unit, {}});
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(unitMap.forward[i], kI[i], 1e-9);
    EXPECT_NEAR(unitMap.inverse[i], kI[i], 1e-9);
  }
  const Predictor camMap = fiducialPredictor({"camera", cam, proj, {}, {}});
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(camMap.forward[i], kTruth[i], 1e-9);
}

}  // namespace
}  // namespace lw
