#include "effects/core/fx_room.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/checked_cast.h"
#include "base/math_constants.h"
#include "effects/families/room_engines/env_state.h"
#include "effects/families/vadovi/objiq_know.h"
#include "effects/families/zovo/t5_room3d.h"

namespace lw {
namespace {

bool inUnit(double x) { return std::isfinite(x) && x >= 0 && x <= 1; }
bool flat(double nx, double ny) { return std::fabs(nx) < 1e-6 && std::fabs(ny) < 1e-6; }
double normalDepth(double nz) { return clamp01(0.5 - 0.25 * (1 - std::fabs(nz))); }

// Normalises (x, y, z) into n with |z|; false when it is not finite or too short.
bool takeNormal(double x, double y, double z, double (&n)[3]) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
  double len = std::sqrt(x * x + y * y + z * z);
  if (!(len > 1e-6)) return false;
  n[0] = x / len;
  n[1] = y / len;
  n[2] = std::fabs(z / len);
  return true;
}

// clamp01(x) * (n - 1), rounded, kept in 0..n-1.
std::int64_t cellOf(double x, std::int64_t n) {
  std::int64_t c = truncToI64(clamp01(x) * static_cast<double>(n - 1) + 0.5);
  return std::clamp<std::int64_t>(c, 0, n - 1);
}

std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

float lum(rgb c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
float f32(double x) { return static_cast<float>(x); }
float finiteOr0(float x) { return std::isfinite(x) ? x : 0.0f; }

fxRoomPlacement neutral(double u, double v) {
  fxRoomPlacement p;
  p.U = u;
  p.V = v;
  return p;
}

}  // namespace

bool fxIsPhysicalObjectKind(std::string_view kind) {
  kind = trimSpaces(kind);
  if (kind.empty()) return false;
  for (std::string_view no : {"wall", "ceiling", "floor", "unclassified", "unknown"}) {
    if (equalsNoCase(kind, no)) return false;
  }
  return true;
}

bool fxHasNativeLayoutCoords(std::string_view id) {
  if (id.starts_with("fx:")) id.remove_prefix(3);
  static constexpr std::array<std::string_view, 12> kExact = {
      "solid",      "m-portal",    "m-stained",    "m2-godray",    "m2-vortex",     "m-ghostpop",
      "m-pumpkins", "m-fireflies", "m2-caustics", "m2-noctiluca", "m-facade-show", "m2-frostedglass"};
  static constexpr std::array<std::string_view, 8> kPrefix = {"car-", "m-new20-", "m-mi-",    "m-vesper10-",
                                                              "m-nb-", "m-kiro-",  "coarena:", "rodurev-"};
  for (std::string_view e : kExact) {
    if (id == e) return true;
  }
  for (std::string_view p : kPrefix) {
    if (id.starts_with(p)) return true;
  }
  return false;
}

bool fxHasValidKnow(const objiqKnow* k) {
  if (!k) return false;
  if (k->W > 0 && k->H > 0 && k->W <= (1 << 20) && k->H <= (1 << 20)) {
    const auto cells = static_cast<std::size_t>(k->W * k->H);
    if (k->Height.size() == cells || k->Normal.size() == 3 * cells) return true;
  }
  return !k->Cards.empty();
}

bool fxHasRoomContext(const fxCtx& ctx) {
  if (ctx.DepthAt.fn || ctx.T3) return true;
  if (ctx.Depth && ctx.Depth->W > 0 && ctx.Depth->H > 0) return true;
  if (ctx.Room3D && (!ctx.Room3D->Rects.empty() || !ctx.Room3D->Grid.empty())) return true;
  if (ctx.Env && ctx.Env->Depth.HasPhoto()) return true;
  if (ctx.NW > 0 && ctx.NH > 0 && ctx.Normals.size() >= static_cast<std::size_t>(ctx.NW * ctx.NH * 3)) return true;
  if (fxHasValidKnow(ctx.Know)) return true;
  return !ctx.Layout.empty() || !ctx.Peers.empty() || !ctx.RoomLayout.empty();
}

fxDepthSample fxSampleRoomDepthAndNormal(double u, double v, const fxCtx& ctx) {
  if (!inUnit(u) || !inUnit(v)) return fxDepthSample{};
  bool found = false;
  double depth = 0;
  double n[3] = {0, 0, 1};
  // A normal found by a later source replaces only a flat one; a depth, only a missing one.
  auto takeFrom = [&](double x, double y, double z) {
    double g[3];
    if (!takeNormal(x, y, z, g)) return false;
    std::copy(g, g + 3, n);
    if (!found) {
      depth = normalDepth(n[2]);
      found = true;
    }
    return true;
  };

  // The surface's own depth: the sampler, else the map; a flat answer takes its normal from the map's
  // four neighbours.
  const fxDepthSample s = ctx.SampleDepth(u, v);
  if (s.known) {
    found = true;
    depth = clamp01(s.d);
    n[0] = s.nx;
    n[1] = s.ny;
    n[2] = s.nz;
    const fxDepthMap* m = ctx.Depth;
    if (flat(n[0], n[1]) && m && m->W > 1 && m->H > 1) {
      double h = 1.0 / std::max(m->W, m->H);
      double l, r, up, dn;
      if (m->atOK(clamp01(u - h), v, l) && m->atOK(clamp01(u + h), v, r) && m->atOK(u, clamp01(v - h), up) &&
          m->atOK(u, clamp01(v + h), dn)) {
        double gx = 2 * (l - r), gy = 2 * (up - dn);
        double len = std::sqrt(gx * gx + gy * gy + 1);
        n[0] = gx / len;
        n[1] = gy / len;
        n[2] = 1 / len;
      }
    }
  }

  // The context's normal grid.
  if (flat(n[0], n[1]) && ctx.NW > 0 && ctx.NH > 0 &&
      ctx.Normals.size() >= static_cast<std::size_t>(ctx.NW * ctx.NH * 3)) {
    std::int64_t x = cellOf(u, ctx.NW), y = cellOf(v, ctx.NH);
    std::size_t i = static_cast<std::size_t>(3 * (y * ctx.NW + x));
    takeFrom(ctx.Normals[i], ctx.Normals[i + 1], ctx.Normals[i + 2]);
  }

  // What was learned about the room's objects: heights and normals per cell, then the cards' relief.
  if (const objiqKnow* k = ctx.Know; fxHasValidKnow(k)) {
    if (k->W > 0 && k->H > 0 && k->W <= (1 << 20) && k->H <= (1 << 20)) {
      const auto cells = static_cast<std::size_t>(k->W * k->H);
      std::int64_t x = cellOf(u, k->W), y = cellOf(v, k->H);
      const auto i = static_cast<std::size_t>(y * k->W + x);
      if (!s.known && k->Height.size() == cells && i < cells) {
        double hgt = k->Height[i];
        if (std::isfinite(hgt) && hgt > 0) {
          depth = clamp01(0.5 - 1.6 * hgt);
          found = true;
        }
      }
      if (flat(n[0], n[1]) && k->Normal.size() == 3 * cells && 3 * i + 2 < k->Normal.size()) {
        takeFrom(k->Normal[3 * i], k->Normal[3 * i + 1], k->Normal[3 * i + 2]);
      }
    }
    if (!found) {
      for (const objiqCard& c : k->Cards) {
        if (u >= c.Box[0] && u <= c.Box[2] && v >= c.Box[1] && v <= c.Box[3] && c.Relief > 0) {
          depth = clamp01(0.5 - 1.6 * c.Relief);
          found = true;
          break;
        }
      }
    }
  }

  // The 3D wrap table's surface normal.
  if (flat(n[0], n[1]) && ctx.T3) {
    const fxFamilies& fam = fxFamilyRegistry();
    double t[3];
    if (fam.t3NormalAtUV && fam.t3NormalAtUV(*ctx.T3, u, v, t)) takeFrom(t[0], t[1], t[2]);
  }

  // The room 3D description's depth grid.
  if (!found && ctx.Room3D) {
    double d;
    if (t5Room3DDepthAt(*ctx.Room3D, u, v, d)) {
      depth = clamp01(d);
      found = true;
    }
  }

  // The live environment's photo-derived depth.
  if (ctx.Env && ctx.Env->Depth.HasPhoto()) {
    const EnvDepth& e = ctx.Env->Depth;
    if (!found) {
      depth = clamp01(e.Depth(u, v));
      found = true;
    }
    if (flat(n[0], n[1])) {
      double x, y, z;
      e.Normal(u, v, x, y, z);
      double g[3];
      if (takeNormal(x, y, z, g)) std::copy(g, g + 3, n);
    }
  }

  if (!found) return fxDepthSample{};
  return fxDepthSample{depth, n[0], n[1], n[2], true};
}

void fxAutoPlaceCheckBox(fxBoxSearch& s, double u, double v, double x0, double y0, double x1, double y1) {
  if (!(x1 - x0 > 0.02) || !(y1 - y0 > 0.02)) return;
  double edge;
  if (u >= x0 && u <= x1 && v >= y0 && v <= y1) {
    double area = (x1 - x0) * (y1 - y0);
    if (!s.found || area < s.bestArea) {
      s.found = true;
      s.bestArea = area;
      s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1;
    }
    edge = std::min({u - x0, x1 - u, v - y0, y1 - v});
  } else {
    double dx = u < x0 ? x0 - u : (u > x1 ? u - x1 : 0);
    double dy = v < y0 ? y0 - v : (v > y1 ? v - y1 : 0);
    edge = std::sqrt(dx * dx + dy * dy);
  }
  s.minEdge = std::min(s.minEdge, edge);
}

fxRoomPlacement fxAutoPlaceRoomUV(double u, double v, const fxCtx& ctx) {
  if (!fxHasRoomContext(ctx)) return neutral(u, v);
  fxRoomPlacement p = neutral(u, v);
  fxDepthSample s = fxSampleRoomDepthAndNormal(u, v, ctx);
  if (s.known) {
    p.HasDepth = true;
    double k = (s.d - 0.5) * 0.032;
    p.U = clamp01(u + k * s.nx);
    p.V = clamp01(v + k * s.ny);
    p.Depth = s.d;
    p.NX = s.nx, p.NY = s.ny, p.NZ = s.nz;
  }
  fxBoxSearch box;
  for (std::span<const fxOutline> list : {ctx.Layout, ctx.Peers}) {
    for (const fxOutline& o : list) {
      if (fxIsPhysicalObjectKind(o.Kind)) fxAutoPlaceCheckBox(box, u, v, o.X0, o.V0, o.X1, o.V1);
    }
  }
  if (ctx.Know) {
    for (const objiqCard& c : ctx.Know->Cards) {
      if (fxIsPhysicalObjectKind(c.Class)) fxAutoPlaceCheckBox(box, u, v, c.Box[0], c.Box[1], c.Box[2], c.Box[3]);
    }
  }
  if (box.found) {
    p.InObject = true;
    double lu = clamp01((p.U - box.x0) / (box.x1 - box.x0));
    double lv = clamp01((p.V - box.y0) / (box.y1 - box.y0));
    p.U = clamp01(0.55 * p.U + 0.45 * lu);
    p.V = clamp01(0.55 * p.V + 0.45 * lv);
  }
  p.EdgeDist = std::min(box.minEdge, 1.0);
  p.Apply = p.HasDepth || box.minEdge < 1e8;
  return p;
}

fxPlaceMode fxPlaceModeOf(std::string_view id) {
  if (id == "solid") return fxPlaceMode::Never;
  return fxHasNativeLayoutCoords(id) ? fxPlaceMode::Native : fxPlaceMode::Auto;
}

fxRoomPlacement fxAutoPlaceRoomUVMode(fxPlaceMode mode, double u, double v, const fxCtx& ctx) {
  if (mode == fxPlaceMode::Never || !fxHasRoomContext(ctx)) return neutral(u, v);
  if (mode == fxPlaceMode::Native) {
    fxDepthSample s = fxSampleRoomDepthAndNormal(u, v, ctx);
    if (!s.known) return neutral(u, v);
    double k = (s.d - 0.5) * 0.032;
    fxRoomPlacement p;
    p.HasDepth = p.Apply = true;
    p.U = clamp01(u + k * s.nx);
    p.V = clamp01(v + k * s.ny);
    p.Depth = s.d;
    p.NX = s.nx, p.NY = s.ny, p.NZ = s.nz;
    return p;
  }
  return fxAutoPlaceRoomUV(u, v, ctx);
}

fxRoomPlacement fxAutoPlaceRoomUVForEffect(std::string_view id, double u, double v, const fxCtx& ctx) {
  return fxAutoPlaceRoomUVMode(fxPlaceModeOf(id), u, v, ctx);
}

double fxFastExpNeg(double x) {
  if (x <= 0) return 1;
  if (x >= 12) return 0;
  return 1 / (1 + x + 0.48 * x * x + 0.235 * x * x * x);
}

double fxFastPow16(double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  double x4 = x * x * x * x;
  return x4 * x4 * x4 * x4;
}

double fxGGXSpecular(double nx, double ny, double nz, double roughness) {
  double h = clamp01(0.16 * nx - 0.23 * ny + 0.96 * nz);
  double a = roughness * roughness, a2 = a * a;
  double d = h * (h * a2 - h) + 1;
  if (d <= 1e-6) return 0;
  return a2 / (kPi * d * d);
}

rgb fxEnhanceAllEffectsWithRoomDepth(bool inObject, bool hasDepth, rgb c, double u, double v, double t,
                                     double depth, double nx, double ny, double nz, double edge) {
  c = {finiteOr0(c.r), finiteOr0(c.g), finiteOr0(c.b)};
  double l = lum(c);
  if (l <= 0.0005) return {f32(clamp01(c.r)), f32(clamp01(c.g)), f32(clamp01(c.b))};
  double gain = 1, spec = 0, tr = 0, tg = 0, tb = 0;
  if (hasDepth) {
    double diffuse = clamp01(0.45 * nx - 0.55 * ny + 0.7 * nz);
    double facing = clamp01(nz), rim = 1 - facing;
    spec = clamp01(fxGGXSpecular(nx, ny, nz, 0.28) * 0.045) * l;
    double rim3 = rim * rim * rim;
    tr = rim3 * 0.04 * l;
    tg = rim3 * 0.07 * l;
    tb = rim3 * 0.11 * l;
    gain = 0.86 + 0.28 * (1 - depth) + 0.2 * diffuse + 0.18 * rim * rim;
  }
  if (inObject) {
    gain *= 1.07;
    if (edge < 0.03) gain += (0.26 + 0.12 * fsin(3.2 * t + 4 * u + 4 * v)) * fxFastExpNeg(95 * edge);
  } else if (edge < 0.045) {
    gain = gain * (1 - 0.16 * fxFastExpNeg(75 * edge)) + 0.1 * fxFastExpNeg(130 * edge);
  }
  return {f32(clamp01(c.r * gain + spec + tr)), f32(clamp01(c.g * gain + spec + tg)),
          f32(clamp01(c.b * gain + 1.08 * spec + tb))};
}

rgb fxRoomReaction325(rgb c, double u, double v, double, const fxCtx& ctx) {
  const RoomReactionField* f = ctx.RoomReactive325;
  if (!f || f->W < 1 || f->H < 1 || !std::isfinite(u + v)) return c;
  const std::size_t cells = static_cast<std::size_t>(f->W) * static_cast<std::size_t>(f->H);
  if (f->Z.size() < cells || f->N.size() < 3 * cells || f->Edge.size() < cells || f->Crease.size() < cells ||
      f->AO.size() < cells) {
    return c;
  }
  double l = lum(c);
  if (l < 1e-6) return c;
  std::int64_t x = std::clamp<std::int64_t>(truncToI64(clamp01(u) * (f->W - 1)), 0, f->W - 1);
  std::int64_t y = std::clamp<std::int64_t>(truncToI64(clamp01(v) * (f->H - 1)), 0, f->H - 1);
  std::size_t i = static_cast<std::size_t>(y * f->W + x);
  double nx = f->N[3 * i], ny = f->N[3 * i + 1], nz = f->N[3 * i + 2];
  double light = clamp01(0.38 * nx - 0.46 * ny + 0.8 * nz);
  double glow = std::min(0.18, 0.12 * f->Edge[i] + 0.06 * std::fabs(f->Crease[i])) * l;
  double shade = (0.32 * light + 0.72) * (0.72 + 0.28 * f->AO[i]);
  double depthGain = 1 + 0.06 * (0.76 - f->Z[i]);
  double k = shade * depthGain;
  return {f32(clamp01(0.55 * glow + c.r * k)), f32(clamp01(c.g * k + 0.75 * glow)), f32(clamp01(c.b * k + glow))};
}

rgb fxEnhanceAllEffectsWithRoomDepthCtx(bool inObject, bool hasDepth, rgb c, double u, double v, double t,
                                        double depth, double nx, double ny, double nz, double edge,
                                        const fxCtx& ctx) {
  if (ctx.RoomReactive325) return fxRoomReaction325(c, u, v, t, ctx);
  return fxEnhanceAllEffectsWithRoomDepth(inObject, hasDepth, c, u, v, t, depth, nx, ny, nz, edge);
}

namespace {

fxPlacement toPlacement(const fxRoomPlacement& r) {
  fxPlacement p;
  p.pu = r.U;
  p.pv = r.V;
  p.depth = r.Depth;
  p.nx = r.NX, p.ny = r.NY, p.nz = r.NZ;
  p.edge = r.EdgeDist;
  p.flag1 = r.InObject;
  p.flag2 = r.HasDepth;
  p.finish = r.Apply;
  return p;
}

}  // namespace

void fxRegisterRoomPasses(fxFamilies& fam) {
  fam.fxAutoPlaceRoomUVForEffect = [](std::string_view id, double u, double v, const fxCtx& ctx) {
    return toPlacement(fxAutoPlaceRoomUVForEffect(id, u, v, ctx));
  };
  fam.fxRoomPlaceModeOf = [](std::string_view id) { return static_cast<std::uint8_t>(fxPlaceModeOf(id)); };
  fam.fxAutoPlaceRoomUVPlanned = [](std::uint8_t mode, double u, double v, const fxCtx& ctx) {
    fxPlaceMode m = mode >= 1 && mode <= 3 ? static_cast<fxPlaceMode>(mode) : fxPlaceMode::Auto;
    return toPlacement(fxAutoPlaceRoomUVMode(m, u, v, ctx));
  };
  fam.fxPlaceIsNeutral = [](std::uint8_t mode, const fxCtx& ctx) {
    return mode == static_cast<std::uint8_t>(fxPlaceMode::Never) || !fxHasRoomContext(ctx);
  };
  fam.fxEnhanceAllEffectsWithRoomDepthCtx = fxEnhanceAllEffectsWithRoomDepthCtx;
}

}  // namespace lw
