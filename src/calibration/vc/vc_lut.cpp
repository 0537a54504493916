#include "calibration/vc/vc_lut.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "calibration/vc/vc_num.h"

namespace lw {

namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }
const float kNaNf = std::numeric_limits<float>::quiet_NaN();

struct Corner {
  double u, v, x, y, c;
};

// Projector-space sums of the splatting.
struct Splat {
  std::int64_t PW, PH;
  std::vector<double> sx, sy, sw;
  std::vector<float>& grid;  // the projector table; channel 2 holds the largest weight
  double maxEdge;

  void triangle(const Corner& P, const Corner& Q, const Corner& R) {
    // The longest edge against the limit, compared squared.
    auto sq = [](double du, double dv) { return du * du + dv * dv; };
    const double e2 = std::max({sq(P.u - Q.u, P.v - Q.v), sq(Q.u - R.u, Q.v - R.v), sq(R.u - P.u, R.v - P.v)});
    if (e2 > maxEdge * maxEdge) return;
    const double D = (Q.v - R.v) * (P.u - R.u) + (R.u - Q.u) * (P.v - R.v);
    if (std::abs(D) < 1e-9) return;
    const std::int64_t k0 = std::max<std::int64_t>(0, truncToI64(std::ceil(std::min({P.u, Q.u, R.u}))));
    const std::int64_t k1 = std::min<std::int64_t>(PW - 1, truncToI64(std::floor(std::max({P.u, Q.u, R.u}))));
    const std::int64_t l0 = std::max<std::int64_t>(0, truncToI64(std::ceil(std::min({P.v, Q.v, R.v}))));
    const std::int64_t l1 = std::min<std::int64_t>(PH - 1, truncToI64(std::floor(std::max({P.v, Q.v, R.v}))));
    const double w = std::min({P.c, Q.c, R.c});
    for (std::int64_t l = l0; l <= l1; ++l) {
      for (std::int64_t k = k0; k <= k1; ++k) {
        const double kk = static_cast<double>(k), ll = static_cast<double>(l);
        const double a = ((Q.v - R.v) * (kk - R.u) + (R.u - Q.u) * (ll - R.v)) / D;
        const double b = ((R.v - P.v) * (kk - R.u) + (P.u - R.u) * (ll - R.v)) / D;
        const double c = 1 - a - b;
        if (a < -1e-9 || b < -1e-9 || c < -1e-9) continue;
        const auto j = uz(l * PW + k);
        sx[j] += w * (a * P.x + b * Q.x + c * R.x);
        sy[j] += w * (a * P.y + b * Q.y + c * R.y);
        sw[j] += w;
        float& best = grid[4 * j + 2];
        if (static_cast<float>(w) > best) best = static_cast<float>(w);
      }
    }
  }
};

// The nearest measured cell from cell (x, y) going in steps (dx, dy): its distance, or 0 when none lies
// within radius or the border comes first.
std::int64_t searchEnd(const std::vector<bool>& mask, std::int64_t W, std::int64_t H, std::int64_t x,
                       std::int64_t y, std::int64_t dx, std::int64_t dy, std::int64_t radius) {
  for (std::int64_t i = 1; i <= radius; ++i) {
    const std::int64_t nx = x + i * dx, ny = y + i * dy;
    if (nx < 0 || ny < 0 || nx >= W || ny >= H) return 0;
    if (mask[uz(ny * W + nx)]) return i;
  }
  return 0;
}

}  // namespace

vcLUTSettings vcLUTDefaults(std::int64_t fillRadius, float minConf, double maxEdge) {
  vcLUTSettings s;
  s.FillRadius = fillRadius < 1 ? 3 : fillRadius;
  s.MinConf = minConf <= 0 ? 0.05f : minConf;
  s.MaxEdge = maxEdge <= 0 ? 8 : maxEdge;
  return s;
}

vcLUTs vcBuildLUTs(const vcDecodeResult& d, std::int64_t projW, std::int64_t projH, std::int64_t fillRadius,
                   float minConf, double maxEdge) {
  const vcLUTSettings set = vcLUTDefaults(fillRadius, minConf, maxEdge);
  const std::int64_t W = d.W, H = d.H, N = W * H;
  projW = std::max<std::int64_t>(projW, 0);
  projH = std::max<std::int64_t>(projH, 0);
  const std::int64_t PN = projW * projH;
  vcLUTs out;
  out.Cam2Proj = std::make_shared<vcGrid>(vcNewGrid(W, H, 3, 4));
  out.Proj2Cam = std::make_shared<vcGrid>(vcNewGrid(projW, projH, 4, 4));
  std::vector<std::uint8_t> usable(uz(N), 0);
  std::vector<float>& c2p = out.Cam2Proj->Data;
  std::vector<float>& p2c = out.Proj2Cam->Data;
  for (std::int64_t i = 0; i < N; ++i) {
    const auto u = uz(i);
    // A position missing on either axis makes the pixel unusable.
    usable[u] = (d.Flags[u] & vcFlagValid) && d.Conf[u] >= set.MinConf && !std::isnan(d.U[u]) && !std::isnan(d.V[u]);
    c2p[3 * u] = usable[u] ? d.U[u] : kNaNf;
    c2p[3 * u + 1] = usable[u] ? d.V[u] : kNaNf;
    c2p[3 * u + 2] = usable[u] ? d.Conf[u] : 0.0f;
    if (!usable[u]) continue;
    const std::int64_t k = vcRoundInt(d.U[u]), l = vcRoundInt(d.V[u]);
    if (k >= 0 && l >= 0 && k < projW && l < projH) p2c[uz(4 * (l * projW + k) + 3)] += 1;  // hits
  }

  // Channel 2 of the projector table collects the largest triangle weight while splatting.
  Splat sp{projW, projH, std::vector<double>(uz(PN), 0.0), std::vector<double>(uz(PN), 0.0),
           std::vector<double>(uz(PN), 0.0), p2c, set.MaxEdge};
  auto corner = [&](std::int64_t x, std::int64_t y) {
    const auto u = uz(y * W + x);
    return Corner{d.U[u], d.V[u], static_cast<double>(x), static_cast<double>(y), d.Conf[u]};
  };
  for (std::int64_t y = 0; y + 1 < H; ++y) {
    const std::uint8_t* r0 = usable.data() + y * W;
    const std::uint8_t* r1 = r0 + W;
    for (std::int64_t x = 0; x + 1 < W; ++x) {
      const bool a = r0[x], b = r0[x + 1], c = r1[x], e = r1[x + 1];
      if (a + b + c + e < 3) continue;
      const Corner p00 = corner(x, y), p10 = corner(x + 1, y), p01 = corner(x, y + 1), p11 = corner(x + 1, y + 1);
      if (a && b && c && e) {
        sp.triangle(p00, p10, p11);
        sp.triangle(p00, p11, p01);
      } else if (a && b && c) {
        sp.triangle(p00, p10, p01);
      } else if (b && c && e) {
        sp.triangle(p10, p11, p01);
      } else if (a && b && e) {
        sp.triangle(p00, p10, p11);
      } else {
        sp.triangle(p00, p11, p01);
      }
    }
  }

  std::vector<bool> mask(uz(PN), false);
  std::int64_t measured = 0;
  for (std::int64_t j = 0; j < PN; ++j) {
    const auto u = uz(j);
    if (sp.sw[u] > 0) {
      p2c[4 * u] = static_cast<float>(sp.sx[u] / sp.sw[u]);
      p2c[4 * u + 1] = static_cast<float>(sp.sy[u] / sp.sw[u]);
      mask[u] = true;
      ++measured;
    } else {
      p2c[4 * u] = p2c[4 * u + 1] = kNaNf;
      p2c[4 * u + 2] = 0;
    }
  }
  out.Filled = vcFillHoles(*out.Proj2Cam, mask, set.FillRadius);
  out.Covered = PN > 0 ? static_cast<double>(measured + out.Filled) / static_cast<double>(PN) : 0;
  out.ProjImage = std::make_shared<vcGrid>(vcResampleToProj(*out.Proj2Cam, mask, d.Albedo, W, H));
  return out;
}

std::int64_t vcFillHoles(vcGrid& grid, std::vector<bool>& mask, std::int64_t radius) {
  const std::int64_t W = grid.W, H = grid.H, C = grid.C;
  if (C < 3 || mask.size() != uz(W * H) || grid.Data.size() != uz(W * H * C)) return 0;
  struct Fill {
    std::int64_t cell;
    double x, y, w;
  };
  std::vector<Fill> fills;
  auto at = [&](std::int64_t x, std::int64_t y, std::int64_t c) { return static_cast<double>(grid.Data[uz((y * W + x) * C + c)]); };
  for (std::int64_t y = 0; y < H; ++y) {
    for (std::int64_t x = 0; x < W; ++x) {
      if (mask[uz(y * W + x)]) continue;
      double sx = 0, sy = 0, sw = 0;
      int n = 0;
      for (const auto& [dx, dy] : {std::pair<std::int64_t, std::int64_t>{1, 0}, {0, 1}}) {
        const std::int64_t i = searchEnd(mask, W, H, x, y, -dx, -dy, radius);
        const std::int64_t j = searchEnd(mask, W, H, x, y, dx, dy, radius);
        if (i == 0 || j == 0 || i + j - 1 > radius) continue;
        const std::int64_t bx = x - i * dx, by = y - i * dy, fx = x + j * dx, fy = y + j * dy;
        if (std::hypot(at(fx, fy, 0) - at(bx, by, 0), at(fx, fy, 1) - at(bx, by, 1)) >
            4 * static_cast<double>(i + j)) {
          continue;
        }
        const double t = static_cast<double>(i) / static_cast<double>(i + j);
        sx += t * at(fx, fy, 0) + (1 - t) * at(bx, by, 0);
        sy += t * at(fx, fy, 1) + (1 - t) * at(bx, by, 1);
        sw += std::min(at(bx, by, 2), at(fx, fy, 2));
        ++n;
      }
      if (n > 0) fills.push_back({y * W + x, sx / n, sy / n, sw / n});
    }
  }
  for (const Fill& f : fills) {
    grid.Data[uz(f.cell * C)] = static_cast<float>(f.x);
    grid.Data[uz(f.cell * C + 1)] = static_cast<float>(f.y);
    grid.Data[uz(f.cell * C + 2)] = static_cast<float>(f.w / 2);
    mask[uz(f.cell)] = true;
  }
  return static_cast<std::int64_t>(fills.size());
}

vcGrid vcResampleToProj(const vcGrid& p2c, const std::vector<bool>& mask, const std::vector<float>& albedo,
                        std::int64_t camW, std::int64_t camH) {
  vcGrid out = vcNewGrid(p2c.W, p2c.H, 3, 4);
  const std::int64_t W = p2c.W, C = p2c.C;
  if (C < 2 || mask.size() != uz(W * p2c.H) || albedo.size() != uz(3 * camW * camH)) return out;
  vcParallelRows(p2c.H, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t j = y0 * W; j < y1 * W; ++j) {
      if (!mask[uz(j)]) continue;
      const double x = p2c.Data[uz(j * C)], y = p2c.Data[uz(j * C + 1)];
      if (!(x >= 0 && y >= 0 && x <= static_cast<double>(camW - 1) && y <= static_cast<double>(camH - 1))) continue;
      const std::int64_t x0 = truncToI64(x), y0c = truncToI64(y);
      const std::int64_t x1 = std::min(x0 + 1, camW - 1), y1c = std::min(y0c + 1, camH - 1);
      const auto fx = static_cast<float>(x - static_cast<double>(x0));
      const auto fy = static_cast<float>(y - static_cast<double>(y0c));
      auto A = [&](std::int64_t cx, std::int64_t cy, int c) { return albedo[uz(3 * (cy * camW + cx) + c)]; };
      for (int c = 0; c < 3; ++c) {
        out.Data[uz(3 * j + c)] = ((1 - fx) * A(x0, y0c, c) + fx * A(x1, y0c, c)) * (1 - fy) +
                                  ((1 - fx) * A(x0, y1c, c) + fx * A(x1, y1c, c)) * fy;
      }
    }
  });
  return out;
}

vcGrid vcGlobalGrid(const vcDecodeResult& d) {
  vcGrid g = vcNewGrid(d.W, d.H, 2, 4);
  const std::size_t n = std::min(d.Ld.size(), d.Lg.size());
  for (std::size_t i = 0; i < n && 2 * i + 1 < g.Data.size(); ++i) {
    g.Data[2 * i] = d.Ld[i];
    g.Data[2 * i + 1] = d.Lg[i];
  }
  return g;
}

}  // namespace lw
