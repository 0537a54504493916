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

#include "calibration/vc/vc_random.h"

namespace lw {
namespace {

constexpr double kPi = 3.141592653589793;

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
      EXPECT_FALSE(x.has_value()) << "cond " << cond;
      if (!x) {
        EXPECT_TRUE(errorIs(x.error(), vcErrSingular));
      }
    } else if (cond < 1e8) {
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

}  // namespace
}  // namespace lw
