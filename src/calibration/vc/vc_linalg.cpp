#include "calibration/vc/vc_linalg.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "calibration/vc/vc_num.h"

namespace lw {

// ---- 3-vectors and 3x3 matrices ----

double vcVec3::Norm() const { return std::sqrt(Dot(*this)); }

vcVec3 vcVec3::Normalize() const {
  const double n = Norm();
  if (n == 0) return *this;
  return {x / n, y / n, z / n};
}

double vcVec3::operator[](int i) const {
  vcCheckIndex("vcVec3", i, 3);
  return i == 0 ? x : (i == 1 ? y : z);
}

double vcMat3::At(int r, int c) const {
  const int i = 3 * r + c;
  vcCheckIndex("vcMat3.At", i, 9);
  return m[static_cast<std::size_t>(i)];
}

vcMat3 vcMat3::Mul(const vcMat3& b) const {
  vcMat3 out;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      out.m[3 * r + c] = m[3 * r] * b.m[c] + m[3 * r + 1] * b.m[3 + c] + m[3 * r + 2] * b.m[6 + c];
    }
  }
  return out;
}

vcVec3 vcMat3::MulVec(const vcVec3& v) const {
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
          m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

vcMat3 vcMat3::T() const { return {{m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}}; }

vcMat3 vcMat3::Scale(double s) const {
  vcMat3 out;
  for (std::size_t i = 0; i < 9; ++i) out.m[i] = s * m[i];
  return out;
}

vcMat3 vcMat3::Add(const vcMat3& b) const {
  vcMat3 out;
  for (std::size_t i = 0; i < 9; ++i) out.m[i] = m[i] + b.m[i];
  return out;
}

double vcMat3::Det() const {
  const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], k = m[8];
  return (e * k - f * h) * a - (d * k - f * g) * b + (d * h - e * g) * c;
}

std::pair<vcMat3, bool> vcMat3::Inv() const {
  double mx = 0;
  for (double v : m) mx = std::max(mx, std::abs(v));
  const double D = Det();
  // The negated comparison also treats a NaN determinant or scale as singular.
  if (mx == 0 || !(std::abs(D) > 1e-14 * mx * mx * mx)) return {vcMat3{}, false};
  const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], k = m[8];
  const double q = 1 / D;
  return {vcMat3{{(e * k - f * h) * q, (c * h - b * k) * q, (b * f - c * e) * q,  //
                  (f * g - d * k) * q, (a * k - c * g) * q, (c * d - a * f) * q,  //
                  (d * h - e * g) * q, (b * g - a * h) * q, (a * e - b * d) * q}},
          true};
}

vcMat3 vcIdent3() { return {{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }

vcMat3 vcSkew(const vcVec3& v) { return {{0, -v.z, v.y, v.z, 0, -v.x, -v.y, v.x, 0}}; }

vcMat3 vcRotFromAxisAngle(const vcVec3& w) {
  const double theta = w.Norm();
  if (theta < 1e-12) return vcIdent3().Add(vcSkew(w));
  const vcVec3 k = w.Scale(1 / theta);
  const vcMat3 K = vcSkew(k);
  return vcIdent3().Add(K.Scale(std::sin(theta))).Add(K.Mul(K).Scale(1 - std::cos(theta)));
}

// ---- Dense matrices ----

double vcMat::At(std::int64_t i, std::int64_t j) const {
  const std::int64_t f = i * C + j;
  vcCheckIndex("vcMat.At", f, static_cast<std::int64_t>(D.size()));
  return D[static_cast<std::size_t>(f)];
}

void vcMat::Set(std::int64_t i, std::int64_t j, double v) {
  const std::int64_t f = i * C + j;
  vcCheckIndex("vcMat.Set", f, static_cast<std::int64_t>(D.size()));
  D[static_cast<std::size_t>(f)] = v;
}

vcMat vcMat::T() const {
  vcMat out = vcNewMat(C, R);
  for (std::int64_t i = 0; i < R; ++i) {
    for (std::int64_t j = 0; j < C; ++j) out.Set(j, i, At(i, j));
  }
  return out;
}

vcMat vcNewMat(std::int64_t rows, std::int64_t cols) {
  vcMat m;
  m.R = std::max<std::int64_t>(rows, 0);
  m.C = std::max<std::int64_t>(cols, 0);
  m.D.assign(static_cast<std::size_t>(m.R * m.C), 0.0);
  return m;
}

vcMat vcMatFrom(std::int64_t rows, std::int64_t cols, std::span<const double> data) {
  vcMat m = vcNewMat(rows, cols);
  const std::size_t n = std::min(data.size(), m.D.size());
  std::copy_n(data.begin(), n, m.D.begin());
  return m;
}

vcMat vcEye(std::int64_t n) {
  vcMat m = vcNewMat(n, n);
  for (std::int64_t i = 0; i < m.R; ++i) m.Set(i, i, 1);
  return m;
}

const Error vcErrSingular = Error::sentinel("vc: singular matrix");

namespace {

// Unchecked element access for the inner loops, after the shapes were checked once.
struct Dense {
  double* d;
  std::int64_t c;
  double& operator()(std::int64_t i, std::int64_t j) const { return d[i * c + j]; }
};

void checkStorage(const vcMat& A, const char* what) {
  if (static_cast<std::int64_t>(A.D.size()) != A.R * A.C || A.R < 0 || A.C < 0) {
    vcIndexPanic(what, static_cast<std::int64_t>(A.D.size()), A.R * A.C);
  }
}

double signOf(double v) { return std::signbit(v) ? -1.0 : 1.0; }

// Sort key that keeps the ordering strict and weak when a value is NaN (such values go last).
double sortKey(double v) { return std::isnan(v) ? -INFINITY : v; }

}  // namespace

Result<std::vector<double>> vcSolveLU(const vcMat& A, std::span<const double> b) {
  checkStorage(A, "vcSolveLU");
  if (A.R != A.C || static_cast<std::int64_t>(b.size()) != A.R) return fail("vc: vcSolveLU shape mismatch");
  const std::int64_t n = A.R;
  std::vector<double> a = A.D;
  std::vector<double> y(b.begin(), b.end());
  Dense M{a.data(), n};
  double scale = 0;
  for (double v : a) scale = std::max(scale, std::abs(v));
  if (scale == 0) return fail(vcErrSingular);
  for (std::int64_t i = 0; i < n; ++i) {
    std::int64_t p = i;
    double best = std::abs(M(i, i));
    for (std::int64_t r = i + 1; r < n; ++r) {
      if (std::abs(M(r, i)) > best) {
        best = std::abs(M(r, i));
        p = r;
      }
    }
    // Negated so that a NaN pivot is refused too.
    if (!(best > 1e-13 * scale)) return fail(vcErrSingular);
    if (p != i) {
      for (std::int64_t k = 0; k < n; ++k) std::swap(M(i, k), M(p, k));
      std::swap(y[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(p)]);
    }
    for (std::int64_t j = i + 1; j < n; ++j) {
      const double f = M(j, i) / M(i, i);
      if (f == 0) continue;
      for (std::int64_t k = i; k < n; ++k) M(j, k) -= f * M(i, k);
      y[static_cast<std::size_t>(j)] -= f * y[static_cast<std::size_t>(i)];
    }
  }
  std::vector<double> x(static_cast<std::size_t>(n));
  for (std::int64_t j = n - 1; j >= 0; --j) {
    double s = y[static_cast<std::size_t>(j)];
    for (std::int64_t k = j + 1; k < n; ++k) s -= M(j, k) * x[static_cast<std::size_t>(k)];
    x[static_cast<std::size_t>(j)] = s / M(j, j);
  }
  return x;
}

Result<vcMat> vcCholesky(const vcMat& A) {
  checkStorage(A, "vcCholesky");
  if (A.R != A.C) return fail("vc: cholesky of non-square matrix");
  const std::int64_t n = A.R;
  vcMat L = vcNewMat(n, n);
  Dense l{L.D.data(), n};
  for (std::int64_t i = 0; i < n; ++i) {
    for (std::int64_t j = 0; j <= i; ++j) {
      double s = A.D[static_cast<std::size_t>(i * n + j)];
      for (std::int64_t k = 0; k < j; ++k) s -= l(i, k) * l(j, k);
      if (j < i) {
        l(i, j) = s / l(j, j);
      } else {
        if (!(s > 0)) return fail("vc: matrix not positive definite");
        l(i, i) = std::sqrt(s);
      }
    }
  }
  return L;
}

std::vector<double> vcCholSolve(const vcMat& L, std::span<const double> b) {
  checkStorage(L, "vcCholSolve");
  const std::int64_t n = L.R;
  if (L.C != n) vcIndexPanic("vcCholSolve factor columns", L.C, n + 1);
  if (static_cast<std::int64_t>(b.size()) < n) vcIndexPanic("vcCholSolve right-hand side", n - 1, static_cast<std::int64_t>(b.size()));
  const double* l = L.D.data();
  std::vector<double> y(static_cast<std::size_t>(n)), x(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    double s = b[static_cast<std::size_t>(i)];
    for (std::int64_t j = 0; j < i; ++j) s -= l[i * n + j] * y[static_cast<std::size_t>(j)];
    y[static_cast<std::size_t>(i)] = s / l[i * n + i];
  }
  for (std::int64_t i = n - 1; i >= 0; --i) {
    double s = y[static_cast<std::size_t>(i)];
    for (std::int64_t j = i + 1; j < n; ++j) s -= l[j * n + i] * x[static_cast<std::size_t>(j)];
    x[static_cast<std::size_t>(i)] = s / l[i * n + i];
  }
  return x;
}

void vcCompleteOrthonormal(vcMat& U, std::span<const double> S) {
  checkStorage(U, "vcCompleteOrthonormal");
  const double tol = S.empty() ? 1e-300 : 1e-13 * S[0];
  const std::int64_t rows = U.R;
  const std::int64_t cols = std::min<std::int64_t>(U.C, static_cast<std::int64_t>(S.size()));
  Dense u{U.D.data(), U.C};
  auto kept = [&](std::int64_t k, std::int64_t i) { return S[static_cast<std::size_t>(k)] > tol || k < i; };
  std::vector<double> v(static_cast<std::size_t>(rows));
  for (std::int64_t i = 0; i < cols; ++i) {
    if (S[static_cast<std::size_t>(i)] > tol) continue;
    for (std::int64_t j = 0; j < rows; ++j) {
      std::fill(v.begin(), v.end(), 0.0);
      v[static_cast<std::size_t>(j)] = 1;
      for (std::int64_t k = 0; k < U.C; ++k) {
        if (k == i || k >= cols || !kept(k, i)) continue;
        double d = 0;
        for (std::int64_t r = 0; r < rows; ++r) d += u(r, k) * v[static_cast<std::size_t>(r)];
        for (std::int64_t r = 0; r < rows; ++r) v[static_cast<std::size_t>(r)] -= d * u(r, k);
      }
      double len2 = 0;
      for (double e : v) len2 += e * e;
      if (len2 > 1e-6) {
        const double len = std::sqrt(len2);
        for (std::int64_t r = 0; r < rows; ++r) u(r, i) = v[static_cast<std::size_t>(r)] / len;
        break;
      }
    }
  }
}

vcSVDResult vcSVD(const vcMat& A) {
  checkStorage(A, "vcSVD");
  if (A.R < A.C) {
    vcSVDResult t = vcSVD(A.T());
    return {std::move(t.V), std::move(t.S), std::move(t.U)};
  }
  const std::int64_t m = A.R, n = A.C;
  vcMat Wm = A.Clone();
  vcMat Vm = vcEye(n);
  Dense W{Wm.D.data(), n}, V{Vm.D.data(), n};
  for (int sweep = 0; sweep < 80; ++sweep) {
    double maxRho = 0;
    for (std::int64_t j = 0; j < n; ++j) {
      for (std::int64_t k = j + 1; k < n; ++k) {
        double alpha = 0, beta = 0, gamma = 0;
        for (std::int64_t i = 0; i < m; ++i) {
          alpha += W(i, j) * W(i, j);
          beta += W(i, k) * W(i, k);
          gamma += W(i, j) * W(i, k);
        }
        if (gamma == 0) continue;
        const double rho = std::abs(gamma) / std::sqrt(alpha * beta);
        maxRho = std::max(maxRho, rho);
        if (rho < 1e-15) continue;
        const double zeta = (beta - alpha) / (2 * gamma);
        const double t = signOf(zeta) / (std::abs(zeta) + std::sqrt(1 + zeta * zeta));
        const double c = 1 / std::sqrt(1 + t * t);
        const double s = c * t;
        for (std::int64_t i = 0; i < m; ++i) {
          const double wj = W(i, j), wk = W(i, k);
          W(i, j) = c * wj - s * wk;
          W(i, k) = s * wj + c * wk;
        }
        for (std::int64_t i = 0; i < n; ++i) {
          const double vj = V(i, j), vk = V(i, k);
          V(i, j) = c * vj - s * vk;
          V(i, k) = s * vj + c * vk;
        }
      }
    }
    if (maxRho < 1e-15) break;
  }
  std::vector<double> sigma(static_cast<std::size_t>(n));
  for (std::int64_t j = 0; j < n; ++j) {
    double s = 0;
    for (std::int64_t i = 0; i < m; ++i) s += W(i, j) * W(i, j);
    sigma[static_cast<std::size_t>(j)] = std::sqrt(s);
  }
  std::vector<std::int64_t> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
    return sortKey(sigma[static_cast<std::size_t>(a)]) > sortKey(sigma[static_cast<std::size_t>(b)]);
  });
  vcSVDResult out{vcNewMat(m, n), std::vector<double>(static_cast<std::size_t>(n)), vcNewMat(n, n)};
  Dense U{out.U.D.data(), n}, Vo{out.V.D.data(), n};
  for (std::int64_t p = 0; p < n; ++p) {
    const std::int64_t q = order[static_cast<std::size_t>(p)];
    const double sq = sigma[static_cast<std::size_t>(q)];
    out.S[static_cast<std::size_t>(p)] = sq;
    for (std::int64_t i = 0; i < n; ++i) Vo(i, p) = V(i, q);
    for (std::int64_t i = 0; i < m; ++i) U(i, p) = sq > 0 ? W(i, q) / sq : 0;
  }
  vcCompleteOrthonormal(out.U, out.S);
  return out;
}

vcEigResult vcEigSym(const vcMat& A) {
  const std::int64_t n = A.R;
  if (static_cast<std::int64_t>(A.D.size()) < n * n) vcIndexPanic("vcEigSym", n * n - 1, static_cast<std::int64_t>(A.D.size()));
  // Only R is used as the size: the n x n matrix read row-major from the start of D.
  vcMat Wm = vcNewMat(n, n);
  std::copy_n(A.D.begin(), n * n, Wm.D.begin());
  vcMat Vm = vcEye(n);
  Dense W{Wm.D.data(), n}, V{Vm.D.data(), n};
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (std::int64_t j = 0; j < n; ++j) {
      for (std::int64_t k = j + 1; k < n; ++k) off += W(j, k) * W(j, k);
    }
    if (off < 1e-30) break;
    for (std::int64_t j = 0; j + 1 < n; ++j) {
      for (std::int64_t k = j + 1; k < n; ++k) {
        if (std::abs(W(j, k)) < 1e-300) continue;
        const double theta = (W(k, k) - W(j, j)) / (2 * W(j, k));
        const double t = signOf(theta) / (std::abs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(1 + t * t);
        const double s = t * c;
        for (std::int64_t l = 0; l < n; ++l) {
          const double a = W(l, j), b = W(l, k);
          W(l, j) = c * a - s * b;
          W(l, k) = s * a + c * b;
        }
        for (std::int64_t l = 0; l < n; ++l) {
          const double a = W(j, l), b = W(k, l);
          W(j, l) = c * a - s * b;
          W(k, l) = s * a + c * b;
        }
        for (std::int64_t l = 0; l < n; ++l) {
          const double a = V(l, j), b = V(l, k);
          V(l, j) = c * a - s * b;
          V(l, k) = s * a + c * b;
        }
      }
    }
  }
  std::vector<std::int64_t> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) { return sortKey(W(a, a)) > sortKey(W(b, b)); });
  vcEigResult out{std::vector<double>(static_cast<std::size_t>(n)), vcNewMat(n, n)};
  Dense Vo{out.Vectors.D.data(), n};
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int64_t q = order[static_cast<std::size_t>(i)];
    out.Values[static_cast<std::size_t>(i)] = W(q, q);
    for (std::int64_t l = 0; l < n; ++l) Vo(l, i) = V(l, q);
  }
  return out;
}

// ---- Robust least squares ----

vcHuber vcHuberRho(double r, double delta) {
  const double a = std::abs(r);
  if (!(delta > 0) || a <= delta) return {r * r, 1};
  return {2 * delta * a - delta * delta, delta / a};
}

double vcLMCost(std::span<const double> residuals, double delta) {
  double s = 0;
  for (double r : residuals) s += vcHuberRho(r, delta).Rho;
  return 0.5 * s;
}

namespace {

double norm2(std::span<const double> v) {
  double s = 0;
  for (double e : v) s += e * e;
  return std::sqrt(s);
}

}  // namespace

vcLMResult vcLM(const vcResidualFunc& residuals, const vcJacobianFunc& jacobian, std::int64_t n,
                std::span<const double> start, vcLMOptions opts) {
  if (opts.MaxIter < 1) opts.MaxIter = 100;
  if (!(opts.Lambda0 > 0)) opts.Lambda0 = 0.001;
  if (!(opts.TolStep > 0)) opts.TolStep = 1e-12;
  if (!(opts.TolCost > 0)) opts.TolCost = 1e-14;
  if (!(opts.DiffStep > 0)) opts.DiffStep = 1e-6;
  if (n < 0) n = 0;
  const std::int64_t p = static_cast<std::int64_t>(start.size());
  auto fixed = [&](std::int64_t i) {
    return i < static_cast<std::int64_t>(opts.FixParams.size()) && opts.FixParams[static_cast<std::size_t>(i)];
  };
  const auto un = static_cast<std::size_t>(n), up = static_cast<std::size_t>(p);

  vcLMResult res;
  std::vector<double> x(start.begin(), start.end());
  std::vector<double> r(un), rTry(un), rPlus(un), rMinus(un);
  residuals(x, r);
  double cost = vcLMCost(r, opts.Huber);
  res.InitialCost = cost;
  double lambda = opts.Lambda0;

  std::vector<double> J(un * up);
  vcMat A = vcNewMat(p, p);
  std::vector<double> g(up), rhs(up), xTry(up), work(up);

  bool stop = false;
  int iters = 0;
  while (iters < opts.MaxIter) {
    ++iters;
    // Jacobian, row by residual.
    if (jacobian) {
      jacobian(x, J);
    } else {
      work = x;
      for (std::int64_t i = 0; i < p; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        if (fixed(i)) {
          for (std::size_t j = 0; j < un; ++j) J[j * up + ui] = 0;
          continue;
        }
        const double h = opts.DiffStep * std::max(1.0, std::abs(x[ui]));
        work[ui] = x[ui] + h;
        residuals(work, rPlus);
        work[ui] = x[ui] - h;
        residuals(work, rMinus);
        work[ui] = x[ui];
        for (std::size_t j = 0; j < un; ++j) J[j * up + ui] = (rPlus[j] - rMinus[j]) / (2 * h);
      }
    }
    // Weighted normal equations.
    std::fill(A.D.begin(), A.D.end(), 0.0);
    std::fill(g.begin(), g.end(), 0.0);
    for (std::size_t l = 0; l < un; ++l) {
      const double w = vcHuberRho(r[l], opts.Huber).W;
      const double* row = &J[l * up];
      for (std::size_t j = 0; j < up; ++j) {
        if (row[j] == 0) continue;
        const double wj = w * row[j];
        g[j] += wj * r[l];
        for (std::size_t m = j; m < up; ++m) {
          if (row[m] == 0) continue;
          A.D[j * up + m] += wj * row[m];
        }
      }
    }
    for (std::size_t j = 0; j < up; ++j) {
      for (std::size_t m = j + 1; m < up; ++m) A.D[m * up + j] = A.D[j * up + m];
    }
    // Damping loop.
    bool accepted = false;
    for (int attempt = 0; attempt < 30; ++attempt) {
      vcMat B = A.Clone();
      for (std::int64_t k = 0; k < p; ++k) {
        const double akk = A.At(k, k);
        B.Set(k, k, akk + lambda * std::max(akk, 1e-12));
      }
      for (std::int64_t k = 0; k < p; ++k) {
        const auto uk = static_cast<std::size_t>(k);
        if (fixed(k)) {
          for (std::int64_t m = 0; m < p; ++m) {
            B.Set(k, m, 0);
            B.Set(m, k, 0);
          }
          B.Set(k, k, 1);
          rhs[uk] = 0;
        } else {
          rhs[uk] = -g[uk];
        }
      }
      std::vector<double> delta;
      if (auto L = vcCholesky(B)) {
        delta = vcCholSolve(*L, rhs);
      } else if (auto s = vcSolveLU(B, rhs)) {
        delta = std::move(*s);
      } else {
        lambda *= 10;
        continue;
      }
      // A fixed parameter never moves, not even by a signed zero.
      for (std::int64_t k = 0; k < p; ++k) {
        const auto uk = static_cast<std::size_t>(k);
        if (fixed(k)) delta[uk] = 0;
        xTry[uk] = fixed(k) ? x[uk] : x[uk] + delta[uk];
      }
      residuals(xTry, rTry);
      const double costTry = vcLMCost(rTry, opts.Huber);
      const double stepLen = norm2(delta);
      const double stepTol = (norm2(x) + opts.TolStep) * opts.TolStep;
      if (costTry < cost) {
        x.swap(xTry);
        r.swap(rTry);
        lambda = std::max(lambda / 3, 1e-12);
        if (stepLen <= stepTol || (cost - costTry) / std::max(cost, 1e-300) < opts.TolCost) stop = true;
        cost = costTry;
        accepted = true;
        break;
      }
      lambda *= 4;
      if (stepLen <= stepTol) break;
    }
    if (!accepted || stop || cost == 0) {
      stop = true;
      break;
    }
  }
  res.Params = std::move(x);
  res.Cost = cost;
  res.Iterations = iters;
  res.Stopped = stop;
  return res;
}

}  // namespace lw
