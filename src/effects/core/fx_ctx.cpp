#include "effects/core/fx_ctx.h"

#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"
#include "project/exclusion_mask.h"

namespace lw {
namespace {

bool inUnit(double x) { return std::isfinite(x) && x >= 0 && x <= 1; }

}  // namespace

bool fxDepthMap::atOK(double u, double v, double& out) const {
  out = 0;
  if (W <= 0 || H <= 0 || D.size() != static_cast<std::size_t>(W) * static_cast<std::size_t>(H)) return false;
  if (!inUnit(u) || !inUnit(v)) return false;
  std::int64_t x = std::min<std::int64_t>(W - 1, truncToI64(u * (W - 1) + 0.5));
  std::int64_t y = std::min<std::int64_t>(H - 1, truncToI64(v * (H - 1) + 0.5));
  std::size_t i = static_cast<std::size_t>(y * W + x);
  if (Valid.size() == D.size() && Valid[i] == 0) return false;
  double d = D[i];
  if (!inUnit(d)) return false;
  out = d;
  return true;
}

fxDepthSample fxCtx::SampleDepth(double u, double v) const {
  const fxDepthSample none{};
  if (!inUnit(u) || !inUnit(v)) return none;
  fxDepthSample s;
  if (DepthAt.fn) {
    s = fxDepthSample{};
    s.known = DepthAt.fn(DepthAt.user, u, v, s);
  } else if (Depth) {
    s = fxDepthSample{};
    s.known = Depth->atOK(u, v, s.d);
  } else {
    return none;
  }
  if (!s.known || !std::isfinite(s.d) || !std::isfinite(s.nx) || !std::isfinite(s.ny) || !std::isfinite(s.nz)) {
    return none;
  }
  return s;
}

void fxCtx::WarpUV(double u, double v, double k, double& ou, double& ov) const {
  ou = u;
  ov = v;
  if (k == 0) return;
  fxDepthSample s = SampleDepth(u, v);
  if (!s.known) return;
  double e = clamp01(s.d);
  ou = clamp01(u + s.nx * k * (1 - 0.5 * e));
  ov = clamp01(v + s.ny * k * (1 - 0.5 * e));
}

fxCtx::Peer fxCtx::PeerInteraction(double u, double v) const {
  Peer p;
  if (Peers.empty()) return p;
  double best = 1;
  for (const fxOutline& o : Peers) {
    double d = fhypot(u - (o.X0 + o.X1) / 2, v - (o.V0 + o.V1) / 2);
    if (d < best) best = d;
  }
  p.distance = best;
  p.near = best < 0.25;
  p.glow = p.near ? static_cast<float>(1 - 4 * best) * 0.35f : 0.0f;  // in single precision, as effects expect
  return p;
}

void fxSetNormals(fxCtx& ctx, std::span<const float> normals, std::int64_t w, std::int64_t h) {
  ctx.Normals = {};
  ctx.NW = ctx.NH = 0;
  if (w <= 0 || h <= 0 || w > (std::int64_t{1} << 20) || h > (std::int64_t{1} << 20)) return;
  if (normals.size() != static_cast<std::size_t>(w * h * 3)) return;
  ctx.Normals = normals;
  ctx.NW = w;
  ctx.NH = h;
}

const RGBAPicture* ctxElement(std::string_view name, const fxCtx& ctx) {
  return ctx.Elements.fn ? ctx.Elements.fn(ctx.Elements.user, name) : nullptr;
}

bool roomOutlineContains321(const fxOutline& o, double u, double v) {
  if (o.Contour.size() > 2) return pointInPolyXY(o.Contour, u, v);
  double x0 = std::min(o.X0, o.X1), x1 = std::max(o.X0, o.X1);
  double y0 = std::min(o.V0, o.V1), y1 = std::max(o.V0, o.V1);
  return u >= x0 && u <= x1 && v >= y0 && v <= y1;
}

}  // namespace lw
