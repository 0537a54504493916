// The calibration code's numerical kernel: 3-vectors, 3x3 matrices, dense matrices, Gaussian elimination,
// Cholesky, a one-sided Jacobi singular value decomposition, a cyclic Jacobi symmetric eigen decomposition,
// rotation vectors, and a robust (Huber) Levenberg-Marquardt solver. Everything is a pure function of its
// arguments in 64-bit floats; the pivoting, sweep orders, tie-breaks and tolerances are fixed so that
// results are reproducible bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/error.h"

namespace lw {

// ---- 3-vectors and 3x3 matrices ----

struct vcVec3 {
  double x = 0, y = 0, z = 0;

  vcVec3 Add(const vcVec3& w) const { return {x + w.x, y + w.y, z + w.z}; }
  vcVec3 Sub(const vcVec3& w) const { return {x - w.x, y - w.y, z - w.z}; }
  vcVec3 Scale(double s) const { return {s * x, s * y, s * z}; }
  double Dot(const vcVec3& w) const { return x * w.x + y * w.y + z * w.z; }
  vcVec3 Mul(const vcVec3& w) const { return {x * w.x, y * w.y, z * w.z}; }
  double Norm() const;
  vcVec3 Cross(const vcVec3& w) const { return {y * w.z - z * w.y, z * w.x - x * w.z, x * w.y - y * w.x}; }
  vcVec3 Lerp(const vcVec3& w, double t) const { return Add(w.Sub(*this).Scale(t)); }
  // Divided by its norm; a vector whose norm is exactly 0 comes back unchanged.
  vcVec3 Normalize() const;
  // Component i (0..2); any other index is a defect.
  double operator[](int i) const;

  bool operator==(const vcVec3&) const = default;
};

// Row-major: entry (r, c) is m[3r + c].
struct vcMat3 {
  std::array<double, 9> m{};

  // Entry 3r + c; only that flat index is checked.
  double At(int r, int c) const;
  vcMat3 Mul(const vcMat3& b) const;
  vcVec3 MulVec(const vcVec3& v) const;
  vcMat3 T() const;
  vcMat3 Scale(double s) const;
  vcMat3 Add(const vcMat3& b) const;
  double Det() const;
  // The inverse and true, or the zero matrix and false when |Det| <= 1e-14 * (largest |entry|)^3.
  std::pair<vcMat3, bool> Inv() const;

  bool operator==(const vcMat3&) const = default;
};

vcMat3 vcIdent3();
// The cross-product matrix: vcSkew(v).MulVec(w) == v.Cross(w).
vcMat3 vcSkew(const vcVec3& v);
// The rotation of rotation vector w (axis times angle, radians; right-handed).
vcMat3 vcRotFromAxisAngle(const vcVec3& w);

// ---- Dense matrices ----

struct vcMat {
  std::int64_t R = 0;
  std::int64_t C = 0;
  std::vector<double> D;  // row-major, (i, j) at i * C + j

  // Entry i * C + j; only that flat index is checked against D.
  double At(std::int64_t i, std::int64_t j) const;
  void Set(std::int64_t i, std::int64_t j, double v);
  vcMat Clone() const { return *this; }
  vcMat T() const;
};

vcMat vcNewMat(std::int64_t rows, std::int64_t cols);
// The first min(data.size(), rows * cols) entries copied in order; the rest zero.
vcMat vcMatFrom(std::int64_t rows, std::int64_t cols, std::span<const double> data);
vcMat vcEye(std::int64_t n);

// The one value every singular vcSolveLU returns ("vc: singular matrix").
extern const Error vcErrSingular;

// Gaussian elimination with partial pivoting (first of equal pivots wins; a pivot at most 1e-13 of the
// largest |entry| is singular).
Result<std::vector<double>> vcSolveLU(const vcMat& A, std::span<const double> b);
// Lower-triangular L with L L^T = A, reading only A's lower triangle.
Result<vcMat> vcCholesky(const vcMat& A);
// Solves L L^T x = b with L from vcCholesky; b needs at least L.R entries (extra ones are ignored).
std::vector<double> vcCholSolve(const vcMat& L, std::span<const double> b);

struct vcSVDResult {
  vcMat U;
  std::vector<double> S;  // largest first
  vcMat V;
};
// A = U diag(S) V^T. For m >= n: U m x n, n values, V n x n; for m < n: U m x m, m values, V n x m.
// Columns of negligible singular values are completed to an orthonormal set.
vcSVDResult vcSVD(const vcMat& A);
// Replaces the columns of U whose value in S is at most 1e-13 * S[0] by unit vectors orthogonal to the
// other columns (modified Gram-Schmidt over the unit vectors, in order).
void vcCompleteOrthonormal(vcMat& U, std::span<const double> S);

struct vcEigResult {
  std::vector<double> Values;  // largest first
  vcMat Vectors;               // column i belongs to Values[i]
};
vcEigResult vcEigSym(const vcMat& A);

// ---- Robust least squares ----

// rho = r^2 and w = 1 inside the threshold (or without one); rho = 2 delta |r| - delta^2, w = delta / |r|
// outside it.
struct vcHuber {
  double Rho = 0;
  double W = 0;
};
vcHuber vcHuberRho(double r, double delta);
// Half the sum of rho over the residuals, in order.
double vcLMCost(std::span<const double> residuals, double delta);

struct vcLMOptions {
  int MaxIter = 0;        // below 1: 100
  double Huber = 0;       // 0 or less: plain least squares
  double Lambda0 = 0;     // 0 or less: 0.001
  double TolStep = 0;     // 0 or less: 1e-12
  double TolCost = 0;     // 0 or less: 1e-14
  double DiffStep = 0;    // 0 or less: 1e-6
  std::vector<bool> FixParams;  // parameter i is fixed when FixParams[i] exists and is true
};

// Fills out (n entries) with the residuals at params.
using vcResidualFunc = std::function<void(std::span<const double> params, std::span<double> out)>;
// Fills out (n x p entries, row by residual) with d residual j / d parameter i at j * p + i.
using vcJacobianFunc = std::function<void(std::span<const double> params, std::span<double> out)>;

struct vcLMResult {
  std::vector<double> Params;
  double Cost = 0;
  double InitialCost = 0;
  int Iterations = 0;
  bool Stopped = false;  // ended before MaxIter iterations
};

// Damped Gauss-Newton with Huber reweighting. jacobian may be empty (central differences then).
vcLMResult vcLM(const vcResidualFunc& residuals, const vcJacobianFunc& jacobian, std::int64_t n,
                std::span<const double> start, vcLMOptions opts);

}  // namespace lw
