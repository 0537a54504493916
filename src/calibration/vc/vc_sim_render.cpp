// Projector light on the simulated room: the projector's transfer, crosstalk and vignetting, the image
// pyramid and its Gaussian footprint filter, and the per-camera-pixel radiance of a shown frame.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/checked_cast.h"
#include "calibration/vc/vc_sim_rig.h"

namespace lw {

namespace {
std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }
}  // namespace

std::vector<float> vcSimRig::linearize(const vcFrame& frame) const {
  const std::int64_t W = cfg_.ProjW, H = cfg_.ProjH;
  // Callers check the size first (Show, RenderLinear); a frame of another size here is a defect.
  if (frame.W != W || frame.H != H || frame.Pix.size() != uz(3 * W * H)) {
    throw std::invalid_argument("vcSimRig.linearize: frame size does not match the projector");
  }
  std::vector<float> out(uz(3 * W * H));
  const vcMat3& C = cfg_.Crosstalk;
  vcParallelRows(H, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t i = y0 * W; i < y1 * W; ++i) {
      const double l[3] = {gamLUT_[frame.Pix[uz(3 * i)]], gamLUT_[frame.Pix[uz(3 * i + 1)]],
                           gamLUT_[frame.Pix[uz(3 * i + 2)]]};
      const double v = vign_[uz(i)];
      for (int c = 0; c < 3; ++c) {
        out[uz(3 * i + c)] =
            static_cast<float>(v * (C.m[uz(3 * c)] * l[0] + C.m[uz(3 * c + 1)] * l[1] + C.m[uz(3 * c + 2)] * l[2]));
      }
    }
  });
  return out;
}

vcSimMip vcSimBuildMip(std::vector<float> image, std::int64_t w, std::int64_t h) {
  vcSimMip m;
  m.w.push_back(w);
  m.h.push_back(h);
  m.lv.push_back(std::move(image));
  while (m.w.back() > 1 || m.h.back() > 1) {
    const std::int64_t pw = m.w.back(), ph = m.h.back();
    const std::int64_t nw = (pw + 1) / 2, nh = (ph + 1) / 2;
    std::vector<float> next(uz(3 * nw * nh));
    const std::vector<float>& prev = m.lv.back();
    vcParallelRows(nh, [&](std::int64_t y0, std::int64_t y1) {
      for (std::int64_t y = y0; y < y1; ++y) {
        const std::int64_t ya = 2 * y, yb = std::min(2 * y + 1, ph - 1);
        for (std::int64_t x = 0; x < nw; ++x) {
          const std::int64_t xa = 2 * x, xb = std::min(2 * x + 1, pw - 1);
          for (int c = 0; c < 3; ++c) {
            const float s = prev[uz(3 * (ya * pw + xa) + c)] + prev[uz(3 * (ya * pw + xb) + c)] +
                            prev[uz(3 * (yb * pw + xa) + c)] + prev[uz(3 * (yb * pw + xb) + c)];
            next[uz(3 * (y * nw + x) + c)] = s * 0.25f;
          }
        }
      }
    });
    m.w.push_back(nw);
    m.h.push_back(nh);
    m.lv.push_back(std::move(next));
  }
  return m;
}

void vcSimMip::bilinear(std::size_t level, double acc[3], double x, double y, double weight) const {
  // Positions far outside any level (or not numbers) take nothing; this also keeps the integer
  // arithmetic below well away from overflow.
  if (!(std::abs(x) < 1e9) || !(std::abs(y) < 1e9)) return;
  const std::int64_t W = w[level], H = h[level];
  const std::vector<float>& L = lv[level];
  const std::int64_t x0 = floorToI64(x), y0 = floorToI64(y);
  const double fx = x - static_cast<double>(x0), fy = y - static_cast<double>(y0);
  for (int j = 0; j < 2; ++j) {
    const std::int64_t ty = y0 + j;
    if (ty < 0 || ty >= H) continue;
    const double wy = j == 1 ? fy : 1 - fy;
    for (int i = 0; i < 2; ++i) {
      const std::int64_t tx = x0 + i;
      if (tx < 0 || tx >= W) continue;
      const double f = weight * (i == 1 ? fx : 1 - fx) * wy;
      if (f == 0) continue;
      const std::size_t t = uz(3 * (ty * W + tx));
      acc[0] += f * L[t];
      acc[1] += f * L[t + 1];
      acc[2] += f * L[t + 2];
    }
  }
}

void vcSimMip::gauss(double acc[3], double x, double y, double S11, double S12, double S22, double weight) const {
  const double lambda = (S11 + S22) / 2 + std::sqrt(std::max(0.0, (S11 - S22) * (S11 - S22) / 4 + S12 * S12));
  if (!(lambda >= 0.04)) {
    bilinear(0, acc, x, y, weight);
    return;
  }
  const double sigma = std::sqrt(lambda);
  std::int64_t L = 0;
  const auto last = static_cast<std::int64_t>(lv.size()) - 1;
  if (sigma > 2.4) L = std::min(floorToI64(std::log2(sigma / 1.2)), last);
  const double s = std::ldexp(1.0, static_cast<int>(L));
  if (L > 0) {
    const double box = (s * s - 1) / 12;
    S11 = std::max(S11 - box, 0.05 * s * s);
    S22 = std::max(S22 - box, 0.05 * s * s);
  }
  const double s2 = s * s;
  const double a = std::sqrt(S11 / s2);
  // A footprint flat along x (only reachable with a zero S11) keeps its y spread instead of turning NaN.
  const double b = a > 0 ? (S12 / s2) / a : 0;
  const double c = std::sqrt(std::max(S22 / s2 - b * b, 1e-6));
  static constexpr double nodes[3] = {-1.7320508075688772, 0, 1.7320508075688772};
  static constexpr double wts[3] = {1.0 / 6, 2.0 / 3, 1.0 / 6};
  const double cx = (x + 0.5) / s - 0.5, cy = (y + 0.5) / s - 0.5;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      bilinear(uz(L), acc, cx + a * nodes[i], cy + b * nodes[i] + c * nodes[j], weight * wts[i] * wts[j]);
    }
  }
}

std::vector<float> vcSimRig::renderProjector(const vcFrame& frame, bool withBounce) const {
  const vcSimMip mip = vcSimBuildMip(linearize(frame), cfg_.ProjW, cfg_.ProjH);
  const std::int64_t W = cfg_.CamW, H = cfg_.CamH;
  std::vector<float> rad(uz(3 * W * H), 0.0f);
  const double ss2 = cfg_.SSSigma * cfg_.SSSigma;
  vcParallelRows(H, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t k = y0 * W; k < y1 * W; ++k) {
      if (!truth_.Lit[uz(k)]) continue;
      const vcSimPix& p = pix_[uz(k)];
      double direct[3] = {0, 0, 0};
      mip.gauss(direct, p.U, p.V, p.S11, p.S12, p.S22, 1);
      double mix[3] = {direct[0], direct[1], direct[2]};
      if (p.FS > 0) {
        double sub[3] = {0, 0, 0};
        mip.gauss(sub, p.U, p.V, p.S11 + ss2, p.S12, p.S22 + ss2, 1);
        for (int c = 0; c < 3; ++c) mix[c] = (1 - p.FS) * direct[c] + p.FS * sub[c];
      }
      for (int c = 0; c < 3; ++c) {
        rad[uz(3 * k + c)] = static_cast<float>(p.GD[uz(c)] * mix[c] + p.GS * direct[c]);
      }
    }
  });
  if (withBounce) {
    for (const vcSimBounce& b : bounce_) {
      double acc[3] = {0, 0, 0};
      const double s2 = static_cast<double>(b.Sigma) * b.Sigma;
      mip.gauss(acc, b.U, b.V, s2, 0, s2, 1);
      const std::size_t i = uz(3 * static_cast<std::int64_t>(b.Idx));
      for (int c = 0; c < 3; ++c) rad[i + uz(c)] = static_cast<float>(rad[i + uz(c)] + b.G[uz(c)] * acc[c]);
    }
  }
  return rad;
}

}  // namespace lw
