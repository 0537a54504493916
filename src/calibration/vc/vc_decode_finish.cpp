// The pattern decoder's per-pixel decoding: Gray code corrected bit by bit with the XOR-02 planes, refined
// with the phase sums unwrapped against the Gray position, flags, confidence and run statistics.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/format.h"
#include "base/math_constants.h"
#include "calibration/vc/vc_decode.h"
#include "calibration/vc/vc_num.h"

namespace lw {

namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }
const float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

enum Counter { cLit, cValid, cDisagree, cXor, cIncons, cLowMod };

}  // namespace

bool vcDecoder::fineStrong(int axis, std::int64_t i, double t) const {
  const std::int64_t nb = NB[axis];
  for (std::int64_t b = std::max<std::int64_t>(0, nb - 2); b < nb; ++b) {
    const auto& plane = gray[axis][uz(b)];
    if (!plane) continue;
    if (!(std::abs(static_cast<double>((*plane)[uz(i)])) > t)) return false;
  }
  return true;
}

vcAxisDecode vcDecoder::decodeAxis(int axis, std::int64_t i, bool useXor, bool usePhase, double contrast,
                                   double mid, double sigma) const {
  vcAxisDecode r;
  const std::int64_t nb = NB[axis];
  const double t = K * sigma / contrast * 127;
  const bool haveBase = nb >= 2;
  int baseCode = 0, baseBit = 0;
  if (haveBase) {
    baseCode = (*gray[axis][uz(nb - 2)])[uz(i)];
    baseBit = baseCode > 0 ? 1 : 0;
  }
  std::int64_t code = 0;
  for (std::int64_t j = 0; j < nb; ++j) {
    const int g = (*gray[axis][uz(j)])[uz(i)];
    int bit = g > 0 ? 1 : 0;
    const auto& xp = xorp[axis][uz(j)];
    if (useXor && haveBase && xp) {
      const int x = (*xp)[uz(i)];
      const int xb = (x > 0 ? 1 : 0) ^ baseBit;
      if (xb != bit) {
        const double a = std::min(std::abs(x), std::abs(baseCode));
        if (a > t && std::abs(g) > t) r.Disagree = true;
        if (a > std::abs(g)) {
          bit = xb;
          ++r.Corrections;
        }
      }
    }
    code = (code << 1) | bit;
  }
  const double grayPos = static_cast<double>(vcGrayDecode(code));
  r.Pos = grayPos;
  r.Sigma = 0.5;
  const std::vector<vcPhaseAcc>& accs = phase[axis];
  if (!usePhase || accs.empty()) return r;

  double e = grayPos, Wsum = 0, Xsum = 0;
  const double noiseSd = std::sqrt(Noise.Var(3, mid) / static_cast<double>(Frames));
  for (std::size_t a = 0; a < accs.size(); ++a) {
    const vcPhaseAcc& acc = accs[a];
    if (!acc.complete()) continue;
    const double N = static_cast<double>(acc.Steps), P = acc.Period;
    const double S = acc.S[uz(i)], C = acc.C[uz(i)];
    const double A = (2 / N) * std::hypot(S, C);
    const double ratio = 2 * A / contrast;
    const double sp = noiseSd * std::sqrt(2 / N) / std::max(A, 1e-12) * P / (2 * kPi);
    if (ratio < 0.12 || sp > 1) {
      if (a == 0) {
        r.LowMod = true;
        r.Sigma = kInf;
        return r;
      }
      continue;
    }
    double phi = std::atan2(S, C);
    if (phi < 0) phi += 2 * kPi;
    const double w = phi / (2 * kPi) * P;
    const double k = std::round((e - w) / P);
    const double x = k * P + w;
    if (a == 0) {
      e = x;
      if (std::abs(x - grayPos) > 3 && fineStrong(axis, i, t)) r.Incons = true;
    }
    Wsum += 1 / (sp * sp);
    Xsum += x / (sp * sp);
  }
  if (Wsum != 0) {
    r.Pos = Xsum / Wsum;
    r.Sigma = std::sqrt(1 / Wsum);
    return r;
  }
  r.LowMod = true;
  r.Sigma = kInf;
  return r;
}

void vcDecoder::decodePixel(std::int64_t i, const vcDecodeOpts& opts, vcDecodeResult& res,
                            std::int64_t counts[6]) const {
  const auto u = uz(i);
  const double w = (*Wy)[u], b = (*By)[u], contrast = w - b;
  const double sigma = std::sqrt((Noise.Var(3, w) + Noise.Var(3, b)) / static_cast<double>(Frames));
  if (lmax) {
    const float lo = std::max((*lmin)[u], 0.0f);
    res.Ld[u] = std::max(0.0f, (*lmax)[u] - lo);
    res.Lg[u] = 2 * lo;
  }
  std::uint8_t flags = 0;
  if (sat && (*sat)[u]) flags |= vcFlagSaturated;
  if (!(contrast > K * sigma && contrast > 0)) {
    res.Flags[u] = flags;
    return;
  }
  flags |= vcFlagLit;
  ++counts[cLit];
  double c = 1;
  vcAxisDecode ax[2];
  bool lowMod = false;
  for (int a = 0; a < 2; ++a) {
    ax[a] = decodeAxis(a, i, opts.UseXor, opts.UsePhase, contrast, (w + b) / 2, sigma);
    counts[cXor] += ax[a].Corrections;
    if (ax[a].Disagree) {
      flags |= a == 0 ? vcFlagDisagreeU : vcFlagDisagreeV;
      c *= 0.5;
    }
    if (ax[a].Incons) {
      flags |= vcFlagIncons;
      c *= 0.7;
    }
    if (ax[a].LowMod) {
      flags |= vcFlagLowMod;
      lowMod = true;
      break;
    }
  }
  if (flags & (vcFlagDisagreeU | vcFlagDisagreeV)) ++counts[cDisagree];
  if (flags & vcFlagIncons) ++counts[cIncons];
  if (lowMod) {
    ++counts[cLowMod];
  } else {
    const double s = std::max(ax[0].Sigma, ax[1].Sigma);
    if (opts.UsePhase) {
      c *= 1 / (16 * s * s + 1);
      res.SigU[u] = static_cast<float>(s);
    } else {
      c *= 0.5;
    }
    res.U[u] = static_cast<float>(ax[0].Pos);
    res.V[u] = static_cast<float>(ax[1].Pos);
    res.Conf[u] = static_cast<float>(c);
    flags |= vcFlagValid;
    ++counts[cValid];
  }
  res.Flags[u] = flags;
}

Result<vcDecodeResult> vcDecoder::Finish(const vcDecodeOpts& opts) const {
  if (!Wy || !By) return fail("vc: decode without white/black");
  for (int a = 0; a < 2; ++a) {
    for (std::int64_t b = 0; b < NB[a]; ++b) {
      if (!gray[a][uz(b)]) return fail(format("vc: decode missing Gray bit axis %d bit %d", a, b));
    }
  }
  const std::size_t n = uz(W * H);
  vcDecodeResult r;
  r.W = W;
  r.H = H;
  r.U.assign(n, kNaNf);
  r.V.assign(n, kNaNf);
  r.SigU.assign(n, kNaNf);
  r.Conf.assign(n, 0.0f);
  r.Flags.assign(n, 0);
  r.Ld.assign(n, 0.0f);
  r.Lg.assign(n, 0.0f);
  r.Albedo.resize(3 * n);
  for (std::size_t j = 0; j < 3 * n; ++j) r.Albedo[j] = (*Wimg)[j] - (*Bimg)[j];

  std::vector<std::array<std::int64_t, 6>> rows(uz(H));
  vcParallelRows(H, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t y = y0; y < y1; ++y) {
      std::array<std::int64_t, 6>& cnt = rows[uz(y)];
      cnt.fill(0);
      for (std::int64_t x = 0; x < W; ++x) decodePixel(y * W + x, opts, r, cnt.data());
    }
  });
  std::array<std::int64_t, 6> sum{};
  for (const auto& row : rows) {
    for (std::size_t k = 0; k < 6; ++k) sum[k] += row[k];
  }
  vcDecodeStats& st = r.Stats;
  st.Pixels = W * H;
  st.Lit = sum[cLit];
  st.Valid = sum[cValid];
  st.Disagree = sum[cDisagree];
  st.XorFlips = sum[cXor];
  st.Incons = sum[cIncons];
  st.LowMod = sum[cLowMod];
  st.ValidOfLit = st.Lit > 0 ? static_cast<double>(st.Valid) / static_cast<double>(st.Lit) : 0;
  st.DGFrames = dgFrames;
  std::vector<double> sig;
  for (std::size_t i = 0; i < n; i += 7) {
    if ((r.Flags[i] & vcFlagValid) && !std::isnan(r.SigU[i])) sig.push_back(r.SigU[i]);
  }
  st.MedianSigma = vcMedian(std::move(sig));
  return r;
}

double vcSelectK(std::vector<double>& a, std::int64_t k) {
  vcCheckIndex("vcSelectK", k, static_cast<std::int64_t>(a.size()));
  std::int64_t lo = 0, hi = static_cast<std::int64_t>(a.size()) - 1;
  while (lo < hi) {
    const double pivot = a[uz(lo + (hi - lo) / 2)];
    std::int64_t i = lo, j = hi;
    while (i <= j) {
      while (a[uz(i)] < pivot) ++i;
      while (a[uz(j)] > pivot) --j;
      if (i <= j) {
        std::swap(a[uz(i)], a[uz(j)]);
        ++i;
        --j;
      }
    }
    if (k <= j) {
      hi = j;
    } else if (k >= i) {
      lo = i;
    } else {
      break;
    }
  }
  return a[uz(k)];
}

double vcMedian(std::vector<double> values) {
  if (values.empty()) return 0;
  return vcSelectK(values, static_cast<std::int64_t>(values.size()) / 2);
}

}  // namespace lw
