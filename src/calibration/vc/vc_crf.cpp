#include "calibration/vc/vc_crf.h"

#include <algorithm>
#include <cmath>

#include "base/format.h"
#include "calibration/vc/vc_linalg.h"
#include "calibration/vc/vc_num.h"

namespace lw {

namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

}  // namespace

double vcSRGBToLinear(double x) {
  if (x <= 0.04045) return x / 12.92;
  return std::pow((x + 0.055) / 1.055, 2.4);
}

vcCRF vcCRFAssumeSRGB() {
  vcCRF c;
  c.Method = "srgb-assumed";
  c.Assumed = true;
  for (int z = 0; z < 256; ++z) {
    const auto v = static_cast<float>(vcSRGBToLinear(z / 255.0));
    for (auto& ch : c.Lin) ch[uz(z)] = v;
  }
  return c;
}

float vcCRF::Linear(int c, float v) const {
  vcCheckIndex("vcCRF.Linear", c, 3);
  const auto& L = Lin[uz(c)];
  if (!(v > 0)) return L[0];  // NaN reads as the bottom entry too
  if (v >= 255) return L[255];
  const std::int64_t i = truncToI64(v);
  const float t = v - static_cast<float>(i);
  return (1.0f - t) * L[uz(i)] + t * L[uz(i + 1)];
}

vcImage& vcCRF::LinearizeInto(vcImage& dst, const vcImage& src) const {
  if (dst.W != src.W || dst.H != src.H || dst.Pix.size() != uz(3 * src.W * src.H)) {
    dst = vcNewImage(src.W, src.H);
  }
  dst.ExposureLog2 = src.ExposureLog2;
  dst.Gain = src.Gain;
  dst.Seq = src.Seq;
  dst.Stamp = src.Stamp;
  dst.Linear = true;
  const std::int64_t W = src.W;
  vcCheckIndex("vcCRF.LinearizeInto", static_cast<std::int64_t>(src.Pix.size()) - 1, 3 * W * src.H);
  vcParallelRows(src.H, [&](std::int64_t y0, std::int64_t y1) {
    const float* in = src.Pix.data();
    float* out = dst.Pix.data();
    for (std::int64_t k = 3 * W * y0; k < 3 * W * y1; k += 3) {
      for (std::size_t c = 0; c < 3; ++c) {
        // Linear(c, v), unrolled over the channels.
        const auto& L = Lin[c];
        const float v = in[uz(k) + c];
        float r;
        if (!(v > 0)) {
          r = L[0];
        } else if (v >= 255) {
          r = L[255];
        } else {
          const std::int64_t i = truncToI64(v);
          const float t = v - static_cast<float>(i);
          r = (1.0f - t) * L[uz(i)] + t * L[uz(i + 1)];
        }
        out[uz(k) + c] = r;
      }
    }
  });
  return dst;
}

double vcCRFHat(int z) { return z < 128 ? z : 255 - z; }

std::vector<std::int64_t> vcCRFPickSamples(const std::vector<vcCRFBracket>& brackets, std::int64_t n) {
  if (brackets.empty() || n <= 0) return {};
  const vcImage& ref = brackets[brackets.size() / 2].Img;
  const std::int64_t W = ref.W, H = ref.H;
  if (static_cast<std::int64_t>(ref.Pix.size()) < 3 * W * H) return {};
  struct Cand {
    std::int64_t idx;
    float L;
  };
  std::vector<Cand> cands;
  for (std::int64_t y = 2; y < H - 2; y += 2) {
    for (std::int64_t x = 2; x < W - 2; x += 2) {
      double s1 = 0, s2 = 0;
      for (std::int64_t dy = -2; dy <= 2; ++dy) {
        for (std::int64_t dx = -2; dx <= 2; ++dx) {
          const double l = ref.Luma((y + dy) * W + x + dx);
          s1 += l;
          s2 += l * l;
        }
      }
      const double m = s1 / 25, sd = std::sqrt(std::max(0.0, s2 / 25 - m * m));
      if (sd <= 1.5 + 0.02 * m) cands.push_back({y * W + x, ref.Luma(y * W + x)});
    }
  }
  if (cands.empty()) return {};
  std::sort(cands.begin(), cands.end(),
            [](const Cand& a, const Cand& b) { return a.L != b.L ? a.L < b.L : a.idx < b.idx; });
  const std::int64_t count = static_cast<std::int64_t>(cands.size());
  const double lo = cands.front().L, hi = cands.back().L;
  std::vector<std::int64_t> out;
  std::int64_t d = 0;
  for (std::int64_t j = 0; j < n && d < count; ++j) {
    const double lim = lo + (hi - lo) * static_cast<double>(j + 1) / static_cast<double>(n);
    std::int64_t e = d;
    while (e < count && cands[uz(e)].L <= lim) ++e;
    if (e > d) out.push_back(cands[uz((d + e) / 2)].idx);
    d = e;
  }
  if (static_cast<std::int64_t>(out.size()) < n / 2) {
    out.clear();
    for (std::int64_t k = 0; k < n; ++k) {
      const std::int64_t pos = k * count / n;
      if (pos >= count) break;
      out.push_back(cands[uz(pos)].idx);
    }
  }
  return out;
}

std::vector<std::vector<int>> vcCRFGather(const std::vector<vcCRFBracket>& brackets,
                                          const std::vector<std::int64_t>& samples, int channel) {
  std::vector<std::vector<int>> Z(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    Z[i].reserve(brackets.size());
    for (const vcCRFBracket& b : brackets) {
      const std::int64_t k = 3 * samples[i] + channel;
      vcCheckIndex("vcCRFGather", k, static_cast<std::int64_t>(b.Img.Pix.size()));
      Z[i].push_back(static_cast<int>(std::clamp<std::int64_t>(vcRoundInt(b.Img.Pix[uz(k)]), 0, 255)));
    }
  }
  return Z;
}

Result<std::vector<double>> vcSolveDebevec(const std::vector<std::vector<int>>& Z, const std::vector<double>& B,
                                           double lambda) {
  if (Z.empty() || B.size() < 2) return fail("vc: CRF needs samples and at least 2 exposures");
  const std::int64_t S = static_cast<std::int64_t>(Z.size()), N = S + 256;
  vcMat M = vcNewMat(N, N);
  std::vector<double> r(uz(N), 0.0);
  auto addRow = [&](std::initializer_list<std::pair<std::int64_t, double>> terms, double v) {
    for (const auto& [kp, ap] : terms) {
      r[uz(kp)] += ap * v;
      for (const auto& [kq, aq] : terms) M.D[uz(kp * N + kq)] += ap * aq;
    }
  };
  for (std::int64_t i = 0; i < S; ++i) {
    const auto& zi = Z[uz(i)];
    for (std::size_t j = 0; j < B.size() && j < zi.size(); ++j) {
      const int z = zi[j];
      if (z < 0 || z > 255) continue;
      const double w = vcCRFHat(z);
      if (w == 0) continue;
      addRow({{z, w}, {256 + i, -w}}, w * B[j]);
    }
  }
  addRow({{128, 1.0}}, 0);
  for (std::int64_t z = 1; z <= 254; ++z) {
    const double a = lambda * vcCRFHat(static_cast<int>(z));
    addRow({{z - 1, a}, {z, -2 * a}, {z + 1, a}}, 0);
  }
  for (std::int64_t k = 0; k < N; ++k) M.D[uz(k * N + k)] += 1e-9;
  std::vector<double> u;
  if (auto L = vcCholesky(M)) {
    u = vcCholSolve(*L, r);
  } else if (auto x = vcSolveLU(M, r)) {
    u = std::move(*x);
  } else {
    return fail(errorf("vc: CRF solve: %v", L.error()));
  }
  u.resize(256);
  return u;
}

void vcIsotonic(std::vector<double>& values) {
  struct Block {
    double mean, weight;
    std::size_t len;
  };
  std::vector<Block> blocks;
  for (double v : values) {
    blocks.push_back({v, 1, 1});
    while (blocks.size() > 1 && blocks[blocks.size() - 2].mean > blocks.back().mean) {
      const Block b = blocks.back();
      blocks.pop_back();
      Block& a = blocks.back();
      const double w = a.weight + b.weight;
      a.mean = (a.mean * a.weight + b.mean * b.weight) / w;
      a.weight = w;
      a.len += b.len;
    }
  }
  std::size_t k = 0;
  for (const Block& b : blocks) {
    for (std::size_t i = 0; i < b.len; ++i) values[k++] = b.mean;
  }
}

std::array<float, 256> vcCRFFinish(const std::vector<double>& g) {
  std::vector<double> e(256, 0.0);
  for (std::size_t z = 0; z < 256 && z < g.size(); ++z) e[z] = std::exp(g[z]);
  vcIsotonic(e);
  const double x = e[255] <= 0 ? 1 : e[255];
  std::array<float, 256> out{};
  for (std::size_t z = 0; z < 256; ++z) out[z] = static_cast<float>(e[z] / x);
  if (out[0] < 0) out[0] = 0;
  return out;
}

Result<vcCRF> vcRecoverCRFDebevec(const std::vector<vcCRFBracket>& brackets, std::int64_t n, double lambda) {
  if (brackets.size() < 3) return fail("vc: CRF needs at least 3 exposures");
  if (lambda <= 0) lambda = 50;
  if (n <= 0) n = 150;
  const std::vector<std::int64_t> samples = vcCRFPickSamples(brackets, n);
  if (samples.size() < 20) return fail(format("vc: CRF found only %d usable sample pixels", samples.size()));
  std::vector<double> B;
  for (const vcCRFBracket& b : brackets) B.push_back(b.ExposureLog2 * 0.6931471805599453);
  vcCRF crf;
  crf.Method = "debevec";
  crf.Lambda = lambda;
  crf.Samples = static_cast<std::int64_t>(samples.size());
  for (int c = 0; c < 3; ++c) {
    auto g = vcSolveDebevec(vcCRFGather(brackets, samples, c), B, lambda);
    if (!g) return fail(g.error());
    crf.Lin[uz(c)] = vcCRFFinish(*g);
  }
  return crf;
}

}  // namespace lw
