#include "calibration/vc/vc_linalg.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

// Eigen serves only as an independent reference here; the program never uses it.
#include <eigen3/Eigen/Dense>

#include "base/math_constants.h"
#include "calibration/vc/vc_random.h"

namespace lw {
namespace {

Eigen::MatrixXd toEigen(const vcMat& m) {
  Eigen::MatrixXd e(m.R, m.C);
  for (std::int64_t i = 0; i < m.R; ++i) {
    for (std::int64_t j = 0; j < m.C; ++j) e(i, j) = m.At(i, j);
  }
  return e;
}

vcMat fromEigen(const Eigen::MatrixXd& e) {
  vcMat m = vcNewMat(e.rows(), e.cols());
  for (std::int64_t i = 0; i < m.R; ++i) {
    for (std::int64_t j = 0; j < m.C; ++j) m.Set(i, j, e(i, j));
  }
  return m;
}

Eigen::MatrixXd randomMatrix(vcPCG& rng, std::int64_t r, std::int64_t c) {
  Eigen::MatrixXd e(r, c);
  for (std::int64_t i = 0; i < r; ++i) {
    for (std::int64_t j = 0; j < c; ++j) e(i, j) = rng.NormFloat64();
  }
  return e;
}

// A random orthogonal matrix.
Eigen::MatrixXd randomRotation(vcPCG& rng, std::int64_t n) {
  return Eigen::HouseholderQR<Eigen::MatrixXd>(randomMatrix(rng, n, n)).householderQ();
}

double maxAbs(const Eigen::MatrixXd& e) { return e.size() == 0 ? 0.0 : e.cwiseAbs().maxCoeff(); }

// ---- The edge cases the routines' contracts single out, one table ----

TEST(VcLinalg, EdgeCases) {
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"normalize zero and underflowing vectors",
       [] {
         EXPECT_EQ((vcVec3{0, 0, 0}).Normalize(), (vcVec3{0, 0, 0}));
         EXPECT_EQ((vcVec3{0, 0, 1e-200}).Normalize(), (vcVec3{0, 0, 1e-200}));
         EXPECT_EQ((vcVec3{0, 3, 4}).Normalize(), (vcVec3{0, 0.6, 0.8}));
         const vcVec3 tiny = vcVec3{1e-150, 0, 0}.Normalize();  // no threshold: any non-zero norm divides
         EXPECT_NEAR(tiny.x, 1, 1e-15);
       }},
      {"3x3 inverse refuses relative to scale",
       [] {
         EXPECT_EQ(vcMat3{}.Inv(), (std::pair<vcMat3, bool>{vcMat3{}, false}));
         const vcMat3 rank2{{1, 2, 3, 2, 4, 6, 0, 1, 1}};
         EXPECT_FALSE(rank2.Inv().second);
         const vcMat3 nearly{{1, 0, 0, 0, 1, 0, 0, 0, 1e-15}};
         EXPECT_FALSE(nearly.Inv().second);
         EXPECT_EQ(nearly.Inv().first, vcMat3{});
         const auto [inv, ok] = vcMat3{{1e-6, 0, 0, 0, 1e-6, 0, 0, 0, 1e-6}}.Inv();
         ASSERT_TRUE(ok);
         EXPECT_NEAR(inv.At(1, 1), 1e6, 1e-6);
         EXPECT_THROW(vcIdent3().At(3, 0), std::out_of_range);
         EXPECT_EQ(vcIdent3().At(0, 4), 1);  // only the flat index is checked
       }},
      {"LU shape, singular and tie-break",
       [] {
         const std::vector<double> b3 = {1, 2, 3};
         auto r = vcSolveLU(vcEye(2), b3);
         ASSERT_FALSE(r);
         EXPECT_EQ(r.error().message(), "vc: vcSolveLU shape mismatch");
         EXPECT_EQ(vcSolveLU(vcNewMat(2, 3), std::vector<double>{1, 2}).error().message(), "vc: vcSolveLU shape mismatch");
         r = vcSolveLU(vcNewMat(3, 3), b3);
         ASSERT_FALSE(r);
         EXPECT_TRUE(errorIs(r.error(), vcErrSingular));
         EXPECT_EQ(r.error().message(), "vc: singular matrix");
         // The second pivot is exactly at 1e-13 of the largest entry: refused; just above: solved.
         const std::vector<double> a = {1, 0, 0, 1e-13};
         EXPECT_TRUE(errorIs(vcSolveLU(vcMatFrom(2, 2, a), std::vector<double>{1, 1}).error(), vcErrSingular));
         const std::vector<double> a2 = {1, 0, 0, 2e-13};
         EXPECT_TRUE(vcSolveLU(vcMatFrom(2, 2, a2), std::vector<double>{1, 1}).has_value());
         EXPECT_TRUE(errorIs(vcSolveLU(vcNewMat(0, 0), std::vector<double>{}).error(), vcErrSingular));
         const std::vector<double> nanA = {NAN, 1, 1, 1};
         EXPECT_FALSE(vcSolveLU(vcMatFrom(2, 2, nanA), std::vector<double>{1, 1}).has_value());
         // Rows 0 and 1 tie for the first pivot (|2| and |-2|): keeping the upper row gives these exact bits,
         // swapping would round differently.
         const std::vector<double> t = {2, 1, 1, -2, 3, 1e-17, 1, 1, 1};
         const std::vector<double> tb = {0.1, 0.7, 0.3};
         const auto x = vcSolveLU(vcMatFrom(3, 3, t), tb);
         ASSERT_TRUE(x);
         // Replay of the elimination with row 0 as the first pivot.
         const double f1 = -2.0 / 2, f2 = 1.0 / 2;
         double a11 = 3 - f1 * 1, a12 = 1e-17 - f1 * 1, b1 = 0.7 - f1 * 0.1;
         double a21 = 1 - f2 * 1, a22 = 1 - f2 * 1, b2 = 0.3 - f2 * 0.1;
         const double f3 = a21 / a11;
         a22 -= f3 * a12;
         b2 -= f3 * b1;
         const double x2 = b2 / a22, x1 = (b1 - a12 * x2) / a11, x0 = (0.1 - 1 * x1 - 1 * x2) / 2;
         EXPECT_EQ(*x, (std::vector<double>{x0, x1, x2}));
       }},
      {"Cholesky refusals",
       [] {
         const std::vector<double> a = {1, 2, 2, 1};
         auto r = vcCholesky(vcMatFrom(2, 2, a));
         ASSERT_FALSE(r);
         EXPECT_EQ(r.error().message(), "vc: matrix not positive definite");
         EXPECT_EQ(vcCholesky(vcNewMat(2, 3)).error().message(), "vc: cholesky of non-square matrix");
         const std::vector<double> n = {NAN, 0, 0, 1};
         EXPECT_FALSE(vcCholesky(vcMatFrom(2, 2, n)).has_value());
         // Only the lower triangle is read.
         const std::vector<double> lower = {4, 99, 2, 5};
         auto L = vcCholesky(vcMatFrom(2, 2, lower));
         ASSERT_TRUE(L);
         EXPECT_EQ(L->D, (std::vector<double>{2, 0, 1, 2}));
         const auto x = vcCholSolve(*L, std::vector<double>{6, 7, 1000});  // extra entries ignored
         EXPECT_EQ(x, (std::vector<double>{1, 1}));
         EXPECT_THROW(vcCholSolve(*L, std::vector<double>{1}), std::out_of_range);
       }},
      {"SVD shapes and rank deficiency",
       [] {
         const std::vector<double> wide = {1, 2, 3, 4, 5, 6};
         const auto s = vcSVD(vcMatFrom(2, 3, wide));
         EXPECT_EQ(s.U.R, 2);
         EXPECT_EQ(s.U.C, 2);
         EXPECT_EQ(s.S.size(), 2u);
         EXPECT_EQ(s.V.R, 3);
         EXPECT_EQ(s.V.C, 2);
         const std::vector<double> rank2 = {1, 2, 3, 2, 4, 6, 1, 0, 1};
         const auto d = vcSVD(vcMatFrom(3, 3, rank2));
         EXPECT_LT(d.S[2], 1e-14 * d.S[0]);
         const Eigen::MatrixXd U = toEigen(d.U);
         EXPECT_NEAR(U.col(2).norm(), 1, 1e-15);
         EXPECT_NEAR(U.col(2).dot(U.col(0)), 0, 1e-15);
         EXPECT_NEAR(U.col(2).dot(U.col(1)), 0, 1e-15);
         // The zero matrix: zero values, and U completed to the identity's columns.
         const auto z = vcSVD(vcNewMat(3, 2));
         EXPECT_EQ(z.S, (std::vector<double>{0, 0}));
         EXPECT_EQ(z.U.D, (std::vector<double>{1, 0, 0, 1, 0, 0}));
       }},
      {"orthonormal completion skips unusable unit vectors",
       [] {
         // Column 0 is e0, so e0 is unusable for column 1, which becomes e1.
         vcMat U = vcNewMat(3, 2);
         U.Set(0, 0, 1);
         vcCompleteOrthonormal(U, std::vector<double>{5, 0});
         EXPECT_EQ(U.D, (std::vector<double>{1, 0, 0, 1, 0, 0}));
       }},
      {"symmetric eigen order and ties",
       [] {
         const std::vector<double> d = {1, 0, 0, 0, 3, 0, 0, 0, 2};
         const auto e = vcEigSym(vcMatFrom(3, 3, d));
         EXPECT_EQ(e.Values, (std::vector<double>{3, 2, 1}));
         EXPECT_EQ(e.Vectors.D, (std::vector<double>{0, 0, 1, 1, 0, 0, 0, 1, 0}));
         const std::vector<double> tie = {2, 0, 0, 0, 5, 0, 0, 0, 2};
         const auto t = vcEigSym(vcMatFrom(3, 3, tie));
         EXPECT_EQ(t.Values, (std::vector<double>{5, 2, 2}));
         EXPECT_EQ(t.Vectors.At(0, 1), 1);  // index 0 before index 2
         EXPECT_EQ(t.Vectors.At(2, 2), 1);
         // Equal diagonal entries (theta 0) still rotate.
         const std::vector<double> eq = {1, 1, 1, 1};
         const auto q = vcEigSym(vcMatFrom(2, 2, eq));
         EXPECT_NEAR(q.Values[0], 2, 1e-15);
         EXPECT_NEAR(q.Values[1], 0, 1e-15);
       }},
      {"rotation vectors",
       [] {
         const vcVec3 v = vcRotFromAxisAngle({0, 0, kPi / 2}).MulVec({1, 0, 0});
         EXPECT_NEAR(v.x, 0, 1e-15);
         EXPECT_NEAR(v.y, 1, 1e-15);
         EXPECT_NEAR(v.z, 0, 1e-15);
         const vcVec3 w{1e-13, -2e-14, 3e-14};
         EXPECT_EQ(vcRotFromAxisAngle(w), vcIdent3().Add(vcSkew(w)));
         EXPECT_EQ(vcRotFromAxisAngle({0, 0, 0}), vcIdent3());
       }},
      {"non-finite input ends the sweeps without fault",
       [] {
         const std::vector<double> a = {NAN, 1, 1, INFINITY};
         EXPECT_EQ(vcSVD(vcMatFrom(2, 2, a)).S.size(), 2u);
         EXPECT_EQ(vcEigSym(vcMatFrom(2, 2, a)).Values.size(), 2u);
       }},
      {"matrix construction and indexing",
       [] {
         const std::vector<double> three = {1, 2, 3}, five = {1, 2, 3, 4, 5};
         EXPECT_EQ(vcMatFrom(2, 2, three).D, (std::vector<double>{1, 2, 3, 0}));
         EXPECT_EQ(vcMatFrom(2, 2, five).D, (std::vector<double>{1, 2, 3, 4}));
         const vcMat m = vcMatFrom(2, 3, five);
         EXPECT_EQ(m.T().D, (std::vector<double>{1, 4, 2, 5, 3, 0}));
         EXPECT_EQ(m.At(0, 3), 4);  // only the flat index is checked
         EXPECT_THROW(m.At(2, 0), std::out_of_range);
         vcMat c = m.Clone();
         c.Set(0, 0, 9);
         EXPECT_EQ(m.At(0, 0), 1);
       }},
  };
  for (const auto& [name, check] : cases) {
    SCOPED_TRACE(name);
    check();
  }
}

// ---- Random and rank-deficient matrices against Eigen ----

TEST(VcLinalg, DecompositionsMatchAnIndependentReference) {
  vcPCG rng(2024, 19);
  int refused = 0, solved = 0;
  for (int trial = 0; trial < 1000; ++trial) {
    SCOPED_TRACE(trial);
    const std::int64_t m = 1 + rng.IntN(7), n = 1 + rng.IntN(7);
    const double scale = std::pow(10.0, static_cast<double>(rng.IntN(9)) - 4);
    Eigen::MatrixXd E;
    const std::int64_t kind = rng.IntN(3);
    if (kind == 0 || std::min(m, n) == 1) {
      E = randomMatrix(rng, m, n);
    } else if (kind == 1) {  // rank r < min(m, n)
      const std::int64_t r = rng.IntN(std::min(m, n));
      E = randomMatrix(rng, m, r) * randomMatrix(rng, r, n);
    } else {  // repeated columns
      E = randomMatrix(rng, m, n);
      E.col(n - 1) = E.col(0);
    }
    E *= scale;
    const vcMat A = fromEigen(E);

    // SVD: reconstruction, orthonormal factors, values.
    const vcSVDResult s = vcSVD(A);
    const std::int64_t k = std::min(m, n);
    ASSERT_EQ(s.U.R, m);
    ASSERT_EQ(s.U.C, k);
    ASSERT_EQ(s.V.R, n);
    ASSERT_EQ(s.V.C, k);
    ASSERT_EQ(static_cast<std::int64_t>(s.S.size()), k);
    const Eigen::MatrixXd U = toEigen(s.U), V = toEigen(s.V);
    Eigen::VectorXd S(k);
    for (std::int64_t i = 0; i < k; ++i) S(i) = s.S[static_cast<std::size_t>(i)];
    const double s0 = S(0);
    EXPECT_LE(maxAbs(E - U * S.asDiagonal() * V.transpose()), 1e-12 * s0);
    EXPECT_LE(maxAbs(U.transpose() * U - Eigen::MatrixXd::Identity(k, k)), 1e-12);
    EXPECT_LE(maxAbs(V.transpose() * V - Eigen::MatrixXd::Identity(k, k)), 1e-12);
    const Eigen::VectorXd ref = Eigen::JacobiSVD<Eigen::MatrixXd>(E).singularValues();
    for (std::int64_t i = 0; i < k; ++i) {
      EXPECT_NEAR(S(i), ref(i), 1e-12 * s0);
      if (i > 0) {
        EXPECT_LE(S(i), S(i - 1));
      }
    }

    // Symmetric eigen decomposition of a symmetric matrix built from E.
    // E^T E, sometimes shifted to have negative eigenvalues; its zero eigenvalues repeat when E is deficient.
    Eigen::MatrixXd Sym = E.transpose() * E;
    if (rng.IntN(2)) Sym -= Eigen::MatrixXd::Identity(n, n) * scale * scale;
    // The sweeps stop on an absolute off-diagonal bound, so the vectors reach 1e-12 only for matrices of
    // ordinary magnitude: bring it there.
    const double symScale = maxAbs(Sym);
    if (symScale > 0) Sym /= symScale;
    const vcEigResult e = vcEigSym(fromEigen(Sym));
    const Eigen::MatrixXd EV = toEigen(e.Vectors);
    const Eigen::VectorXd refVals = Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(Sym).eigenvalues();  // ascending
    const double big = std::max(maxAbs(Sym), 1e-300);
    for (std::int64_t i = 0; i < n; ++i) {
      const double lam = e.Values[static_cast<std::size_t>(i)];
      EXPECT_NEAR(lam, refVals(n - 1 - i), 1e-12 * big);
      EXPECT_LE(maxAbs(Sym * EV.col(i) - lam * EV.col(i)), 1e-12 * big);
    }
    EXPECT_LE(maxAbs(EV.transpose() * EV - Eigen::MatrixXd::Identity(n, n)), 1e-12);

    // LU on the square part: solves full-rank systems, refuses rank-deficient ones.
    const Eigen::MatrixXd Q = E.topLeftCorner(k, k);
    const Eigen::VectorXd b = randomMatrix(rng, k, 1);
    const std::vector<double> bv(b.data(), b.data() + k);
    const auto x = vcSolveLU(fromEigen(Q), bv);
    const Eigen::VectorXd qs = Eigen::JacobiSVD<Eigen::MatrixXd>(Q).singularValues();
    const double cond = qs(k - 1) > 0 ? qs(0) / qs(k - 1) : INFINITY;
    if (cond > 1e12) {
      ++refused;
      EXPECT_FALSE(x.has_value()) << "cond " << cond;
      if (!x) {
        EXPECT_TRUE(errorIs(x.error(), vcErrSingular));
      }
    } else if (cond < 1e8) {
      ++solved;
      ASSERT_TRUE(x) << "cond " << cond;
      const Eigen::VectorXd xe = Eigen::Map<const Eigen::VectorXd>(x->data(), k);
      const Eigen::VectorXd xr = Q.partialPivLu().solve(b);
      EXPECT_LE(maxAbs(xe - xr), 1e-14 * cond * std::max(maxAbs(xr), 1.0));
      EXPECT_LE(maxAbs(Q * xe - b), 1e-12 * maxAbs(Q) * maxAbs(xe) + 1e-13);
    }

    // Cholesky: a positive definite matrix factors like the reference; one with a negative eigenvalue is
    // refused.
    const Eigen::MatrixXd R = randomRotation(rng, n);
    Eigen::VectorXd lam(n);
    for (std::int64_t i = 0; i < n; ++i) lam(i) = scale * (0.5 + rng.Float64());
    const Eigen::MatrixXd P = R * lam.asDiagonal() * R.transpose();
    const auto L = vcCholesky(fromEigen(P));
    ASSERT_TRUE(L);
    const Eigen::MatrixXd LE = toEigen(*L);
    EXPECT_LE(maxAbs(LE - Eigen::MatrixXd(P.llt().matrixL())), 1e-12 * std::sqrt(scale));
    const Eigen::VectorXd rhs = randomMatrix(rng, n, 1);
    const std::vector<double> cx = vcCholSolve(*L, std::vector<double>(rhs.data(), rhs.data() + n));
    const Eigen::VectorXd cxe = Eigen::Map<const Eigen::VectorXd>(cx.data(), n);
    EXPECT_LE(maxAbs(P * cxe - rhs), 1e-12 * maxAbs(rhs));
    lam(rng.IntN(n)) = -scale * (0.1 + rng.Float64());
    const auto bad = vcCholesky(fromEigen(R * lam.asDiagonal() * R.transpose()));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "vc: matrix not positive definite");
  }
  // Both sides of the LU contract were exercised.
  EXPECT_GT(refused, 100);
  EXPECT_GT(solved, 500);
}

TEST(VcLinalg, SmallTypesMatchTheReference) {
  vcPCG rng(5, 6);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    vcMat3 A, B;
    for (std::size_t i = 0; i < 9; ++i) {
      A.m[i] = rng.NormFloat64();
      B.m[i] = rng.NormFloat64();
    }
    const Eigen::Matrix3d EA = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(A.m.data());
    const Eigen::Matrix3d EB = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(B.m.data());
    const vcMat3 AB = A.Mul(B);
    const Eigen::Matrix3d EAB = EA * EB;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(AB.At(r, c), EAB(r, c), 1e-14 * 10);
        EXPECT_EQ(A.T().At(r, c), A.At(c, r));
      }
    }
    EXPECT_NEAR(A.Det(), EA.determinant(), 1e-13);
    const auto [inv, ok] = A.Inv();
    ASSERT_TRUE(ok);
    const vcMat3 I = inv.Mul(A);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(I.m[static_cast<std::size_t>(i)], i % 4 == 0 ? 1 : 0, 1e-9);

    const vcVec3 v{rng.NormFloat64(), rng.NormFloat64(), rng.NormFloat64()};
    const vcVec3 w{rng.NormFloat64(), rng.NormFloat64(), rng.NormFloat64()};
    const vcVec3 cr = v.Cross(w), sk = vcSkew(v).MulVec(w);
    EXPECT_NEAR(cr.Sub(sk).Norm(), 0, 1e-15);
    EXPECT_NEAR(cr.Dot(v), 0, 1e-14);
    EXPECT_EQ(v.Lerp(w, 0), v);
    const vcMat3 R = vcRotFromAxisAngle(w);
    const Eigen::Matrix3d ER = Eigen::AngleAxisd(w.Norm(), Eigen::Vector3d(w.x, w.y, w.z).normalized()).toRotationMatrix();
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(R.At(r, c), ER(r, c), 1e-14);
    }
    EXPECT_NEAR(R.MulVec(w).Sub(w).Norm(), 0, 1e-14);
  }
}

// ---- Robust least squares ----

TEST(VcLM, HuberLossAndCost) {
  struct Case {
    double r, delta, rho, w;
  };
  const Case cases[] = {
      {3, 0, 9, 1}, {-3, -1, 9, 1}, {3, 1, 5, 1.0 / 3}, {-3, 1, 5, 1.0 / 3}, {1, 1, 1, 1}, {0, 1, 0, 1}, {0.5, 2, 0.25, 1},
  };
  for (const Case& c : cases) {
    const vcHuber h = vcHuberRho(c.r, c.delta);
    EXPECT_EQ(h.Rho, c.rho) << c.r << " " << c.delta;
    EXPECT_EQ(h.W, c.w) << c.r << " " << c.delta;
  }
  const std::vector<double> r = {1, -2, 3};
  EXPECT_EQ(vcLMCost(r, 0), 7);
  EXPECT_EQ(vcLMCost(r, 1), 0.5 * (1 + 3 + 5));
  EXPECT_EQ(vcLMCost({}, 1), 0);
}

// A camera pose (rotation vector, translation) and focal length seen through 200 projected points, 5 % of
// them gross outliers: 7 parameters, 400 residuals.
struct PoseProblem {
  std::vector<vcVec3> pts;
  std::vector<double> obs;
  std::array<double, 7> truth = {0.1, -0.2, 0.05, 0.3, -0.1, 0.2, 900};
  std::array<double, 7> start = {0.15, -0.25, 0.0, 0.4, -0.2, 0.3, 850};

  static void project(std::span<const double> q, const vcVec3& p, double& u, double& v) {
    const vcVec3 X = vcRotFromAxisAngle({q[0], q[1], q[2]}).MulVec(p).Add({q[3], q[4], q[5]});
    u = q[6] * X.x / X.z + 320;
    v = q[6] * X.y / X.z + 240;
  }

  PoseProblem() {
    vcPCG rng(7, 11);
    for (int i = 0; i < 200; ++i) {
      pts.push_back({rng.Float64() * 2 - 1, rng.Float64() * 2 - 1, 4 + rng.Float64() * 2});
      double u, v;
      project(truth, pts.back(), u, v);
      obs.push_back(u);
      obs.push_back(v);
    }
    for (std::size_t i = 0; i < pts.size(); i += 20) {
      obs[2 * i] += (rng.Float64() < 0.5 ? -1 : 1) * (20 + 60 * rng.Float64());
      obs[2 * i + 1] += (rng.Float64() < 0.5 ? -1 : 1) * (20 + 60 * rng.Float64());
    }
  }

  vcResidualFunc residuals() const {
    return [this](std::span<const double> q, std::span<double> out) {
      for (std::size_t i = 0; i < pts.size(); ++i) {
        double u, v;
        project(q, pts[i], u, v);
        out[2 * i] = u - obs[2 * i];
        out[2 * i + 1] = v - obs[2 * i + 1];
      }
    };
  }

  // Largest parameter error, the focal length relative to its size.
  double error(const std::vector<double>& q) const {
    double e = 0;
    for (std::size_t k = 0; k < 7; ++k) e = std::max(e, std::abs(q[k] - truth[k]) / (k == 6 ? truth[6] : 1.0));
    return e;
  }
};

TEST(VcLM, HuberLossRecoversAModelDespiteGrossOutliers) {
  const PoseProblem pr;
  vcLMOptions plain;
  plain.MaxIter = 200;
  const vcLMResult ls = vcLM(pr.residuals(), {}, 400, pr.start, plain);
  EXPECT_GT(pr.error(ls.Params), 1e-2) << "plain least squares is pulled off by the outliers";

  // With exact inliers the Huber fit's remaining bias is proportional to the threshold.
  vcLMOptions robust = plain;
  robust.Huber = 1e-5;
  const vcLMResult hr = vcLM(pr.residuals(), {}, 400, pr.start, robust);
  EXPECT_LT(pr.error(hr.Params), 1e-6);
  EXPECT_TRUE(hr.Stopped);
  EXPECT_LT(hr.Cost, hr.InitialCost);
  EXPECT_EQ(std::vector<double>(pr.start.begin(), pr.start.end()), std::vector<double>({0.15, -0.25, 0.0, 0.4, -0.2, 0.3, 850}));
}

TEST(VcLM, FixedParametersStayBitIdentical) {
  const PoseProblem pr;
  // Forward differences with a different step: a supplied Jacobian that has non-zero fixed columns.
  const vcResidualFunc res = pr.residuals();
  const vcJacobianFunc jac = [&](std::span<const double> q, std::span<double> out) {
    std::vector<double> r0(400), r1(400), qq(q.begin(), q.end());
    res(qq, r0);
    for (std::size_t i = 0; i < 7; ++i) {
      const double h = 1e-7 * std::max(1.0, std::abs(qq[i]));
      qq[i] += h;
      res(qq, r1);
      qq[i] = q[i];
      for (std::size_t j = 0; j < 400; ++j) out[j * 7 + i] = (r1[j] - r0[j]) / h;
    }
  };
  for (bool supplied : {false, true}) {
    SCOPED_TRACE(supplied ? "supplied Jacobian" : "numeric Jacobian");
    std::vector<double> start(pr.start.begin(), pr.start.end());
    start[2] = -0.0;      // a signed zero must keep its sign
    start[6] = 900;       // focal length held at its true value
    vcLMOptions o;
    o.Huber = 1e-5;
    o.FixParams = {false, false, true, false, false, false, true};
    const vcLMResult r = vcLM(res, supplied ? jac : vcJacobianFunc{}, 400, start, o);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.Params[2]), std::bit_cast<std::uint64_t>(-0.0));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.Params[6]), std::bit_cast<std::uint64_t>(900.0));
    EXPECT_LT(r.Cost, r.InitialCost);
    EXPECT_NE(r.Params[0], start[0]);
  }
}

TEST(VcLM, StoppingRules) {
  // Residuals of a line through (t, 2 + 3t), recording where they were evaluated.
  std::vector<std::vector<double>> calls;
  const vcResidualFunc line = [&](std::span<const double> q, std::span<double> out) {
    calls.emplace_back(q.begin(), q.end());
    for (std::size_t t = 0; t < out.size(); ++t) out[t] = q[0] + q[1] * static_cast<double>(t) - (2 + 3 * static_cast<double>(t));
  };

  // All options zero: central differences with steps of 1e-6 * max(1, |x|).
  const std::vector<double> start = {0.5, -4};
  const vcLMResult first = vcLM(line, {}, 5, start, vcLMOptions{});
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[1], (std::vector<double>{0.5 + 1e-6, -4}));
  EXPECT_EQ(calls[2], (std::vector<double>{0.5 - 1e-6, -4}));
  EXPECT_EQ(calls[3], (std::vector<double>{0.5, -4 + 4e-6}));
  EXPECT_EQ(calls[4], (std::vector<double>{0.5, -4 - 4e-6}));
  EXPECT_NEAR(first.Params[0], 2, 1e-9);
  EXPECT_NEAR(first.Params[1], 3, 1e-9);
  EXPECT_TRUE(first.Stopped);
  EXPECT_LT(first.Iterations, 100);

  // Already optimal: no step lowers the cost; the start comes back unchanged after one iteration.
  const std::vector<double> opt = {2, 3};
  const vcLMResult same = vcLM(line, {}, 5, opt, vcLMOptions{});
  EXPECT_EQ(same.Params, opt);
  EXPECT_EQ(same.Iterations, 1);
  EXPECT_TRUE(same.Stopped);
  EXPECT_EQ(same.Cost, 0);

  // A cost that reaches exactly zero ends the run after that iteration.
  const vcResidualFunc step = [](std::span<const double> q, std::span<double> out) { out[0] = q[0] < 0.5 ? 1 - q[0] : 0; };
  const std::vector<double> zero = {0};
  const vcLMResult z = vcLM(step, {}, 1, zero, vcLMOptions{});
  EXPECT_EQ(z.Cost, 0);
  EXPECT_EQ(z.InitialCost, 0.5);
  EXPECT_EQ(z.Iterations, 1);
  EXPECT_TRUE(z.Stopped);

  // MaxIter 1 returns after one iteration, not converged.
  const vcResidualFunc rosen = [](std::span<const double> q, std::span<double> out) {
    out[0] = 10 * (q[1] - q[0] * q[0]);
    out[1] = 1 - q[0];
  };
  vcLMOptions once;
  once.MaxIter = 1;
  const std::vector<double> far = {-1.2, 1};
  const vcLMResult o = vcLM(rosen, {}, 2, far, once);
  EXPECT_EQ(o.Iterations, 1);
  EXPECT_FALSE(o.Stopped);
  vcLMOptions many;
  many.MaxIter = 500;
  const vcLMResult full = vcLM(rosen, {}, 2, far, many);
  EXPECT_NEAR(full.Params[0], 1, 1e-6);
  EXPECT_NEAR(full.Params[1], 1, 1e-6);

  // Residuals that turn into NaN away from the start: every try is refused, the last good parameters stay.
  const vcResidualFunc cliff = [](std::span<const double> q, std::span<double> out) {
    out[0] = q[0] == 1 ? 1 : std::numeric_limits<double>::quiet_NaN();
  };
  const std::vector<double> one = {1};
  const vcLMResult c = vcLM(cliff, [](std::span<const double>, std::span<double> j) { j[0] = 1; }, 1, one, vcLMOptions{});
  EXPECT_EQ(c.Params, one);
  EXPECT_TRUE(c.Stopped);
  EXPECT_EQ(c.Iterations, 1);
  EXPECT_EQ(c.Cost, 0.5);
}

}  // namespace
}  // namespace lw
