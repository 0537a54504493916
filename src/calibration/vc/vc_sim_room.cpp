#include "calibration/vc/vc_sim_room.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/checked_cast.h"
#include "base/math_constants.h"
#include "calibration/vc/vc_num.h"

namespace lw {

namespace {
constexpr double kMaxT = std::numeric_limits<double>::max();
}  // namespace

vcSimConfig vcDefaultSimConfig() { return vcSimConfig{}; }

vcSimConfig vcSmallSimConfig() {
  vcSimConfig c;
  c.CamW = 320;
  c.CamH = 180;
  c.ProjW = 480;
  c.ProjH = 270;
  return c;
}

// ---- Lens ----

vcMat3 vcSimLens::K() const { return vcMat3{{Fx, 0, Cx, 0, Fy, Cy, 0, 0, 1}}; }

vcVec3 vcSimLens::Center() const { return R.T().MulVec(T).Scale(-1); }

std::pair<double, double> vcSimLens::distort(double x, double y) const {
  const double r2 = x * x + y * y;
  const double f = 1 + K1 * r2 + K2 * r2 * r2;
  return {f * x, f * y};
}

vcSimProjection vcSimLens::Project(const vcVec3& X) const {
  const vcVec3 c = R.MulVec(X).Add(T);
  if (c.z <= 1e-9) return {false, 0, 0, c.z};
  const auto [xd, yd] = distort(c.x / c.z, c.y / c.z);
  return {true, Fx * xd + Cx, Fy * yd + Cy, c.z};
}

std::pair<double, double> vcSimLens::Undistort(double u, double v) const {
  const double x0 = (u - Cx) / Fx;
  const double y0 = (v - Cy) / Fy;
  double x = x0, y = y0;
  for (int i = 0; i < 30; ++i) {
    const double r2 = x * x + y * y;
    const double f = 1 + K1 * r2 + K2 * r2 * r2;
    const double nx = x0 / f, ny = y0 / f;
    const double step = std::abs(nx - x) + std::abs(ny - y);
    x = nx;
    y = ny;
    if (step < 1e-14) break;
  }
  return {x, y};
}

vcSimRay vcSimLens::Ray(double u, double v) const {
  const auto [x, y] = Undistort(u, v);
  return {Center(), R.T().MulVec({x, y, 1}).Normalize()};
}

vcSimPose vcSimLookAt(const vcVec3& eye, const vcVec3& target, double roll) {
  const vcVec3 f = target.Sub(eye).Normalize();
  const vcVec3 r = f.Cross({0, 0, 1}).Normalize();
  const vcVec3 d = f.Cross(r);
  vcMat3 R{{r.x, r.y, r.z, d.x, d.y, d.z, f.x, f.y, f.z}};
  if (roll != 0) R = vcRotFromAxisAngle({0, 0, roll}).Mul(R);
  return {R, R.MulVec(eye).Scale(-1)};
}

// ---- Objects ----

vcSimHitT vcSimObj::intersect(double tmin, const vcVec3& o, const vcVec3& d) const {
  switch (Kind) {
    case vcSimPlane:
    case vcSimRect: {
      const double den = N.Dot(d);
      if (std::abs(den) < 1e-12) return {};
      double t = (D - N.Dot(o)) / den;
      if (!(t > tmin)) return {};
      if (Kind == vcSimRect) {
        const vcVec3 p = o.Add(d.Scale(t));
        if (!(Min[0] <= p.x && p.x <= Max[0] && Min[1] <= p.z && p.z <= Max[1])) return {};
        t -= 1e-7;  // in front of the wall it lies on
      }
      return {true, t, N};
    }
    case vcSimBox: {
      const double c = std::cos(Yaw), s = std::sin(Yaw);
      const vcVec3 lo = o.Sub(Center);
      // Turned by -Yaw into the box frame.
      const double ob[3] = {c * lo.x + s * lo.y, -s * lo.x + c * lo.y, lo.z};
      const double db[3] = {c * d.x + s * d.y, -s * d.x + c * d.y, d.z};
      const double hb[3] = {Half.x, Half.y, Half.z};
      double tnear = -std::numeric_limits<double>::infinity();
      double tfar = std::numeric_limits<double>::infinity();
      int faceAxis = -1;
      double faceSign = 0;
      for (int i = 0; i < 3; ++i) {
        if (std::abs(db[i]) < 1e-15) {
          if (ob[i] < -hb[i] || ob[i] > hb[i]) return {};
          continue;
        }
        const double tm = (-hb[i] - ob[i]) / db[i];
        const double tp = (hb[i] - ob[i]) / db[i];
        const double entry = std::min(tm, tp);
        const double exit = std::max(tm, tp);
        const double sign = tp < tm ? 1.0 : -1.0;
        tfar = std::min(tfar, exit);
        if (entry > tnear) {
          tnear = entry;
          faceAxis = i;
          faceSign = sign;
        }
        if (tnear > tfar) return {};
      }
      if (faceAxis < 0 || !(tnear > tmin)) return {};
      double nb[3] = {0, 0, 0};
      nb[faceAxis] = faceSign;
      return {true, tnear, {c * nb[0] - s * nb[1], s * nb[0] + c * nb[1], nb[2]}};
    }
    case vcSimCylinder: {
      vcSimHitT best;
      double sideT = std::numeric_limits<double>::infinity();
      const double a = d.x * d.x + d.y * d.y;
      if (a > 1e-15) {
        const double bx = o.x - Center.x, by = o.y - Center.y;
        const double B = 2 * (d.x * bx + d.y * by);
        const double C = bx * bx + by * by - Radius * Radius;
        const double disc = B * B - 4 * a * C;
        if (disc >= 0) {
          const double sq = std::sqrt(disc);
          const double roots[2] = {(-B - sq) / (2 * a), (-B + sq) / (2 * a)};
          for (double t : roots) {
            if (!(t > tmin && t < kMaxT)) continue;
            const double z = o.z + t * d.z;
            if (z < Z0 || z > Z1) continue;
            best = {true, t, {(bx + t * d.x) / Radius, (by + t * d.y) / Radius, 0}};
            sideT = t;
            break;
          }
        }
      }
      if (std::abs(d.z) > 1e-15) {
        const double tc = (Z1 - o.z) / d.z;
        if (tc > tmin && tc < sideT) {
          const double px = o.x + tc * d.x - Center.x, py = o.y + tc * d.y - Center.y;
          if (px * px + py * py <= Radius * Radius) best = {true, tc, {0, 0, 1}};
        }
      }
      return best;
    }
    case vcSimSphere: {
      const vcVec3 oc = o.Sub(Center);
      const double b = oc.Dot(d);
      const double c = oc.Dot(oc) - Radius * Radius;
      const double disc = b * b - c;
      if (disc < 0) return {};
      const double sq = std::sqrt(disc);
      double t = -b - sq;
      if (!(t > tmin)) {
        t = -b + sq;
        if (!(t > tmin)) return {};
      }
      return {true, t, o.Add(d.Scale(t)).Sub(Center).Scale(1 / Radius)};
    }
  }
  return {};
}

// ---- Scene ----

void vcSimScene::Add(vcSimObj o) {
  o.ID = static_cast<std::int64_t>(Objs.size()) + 1;
  Objs.push_back(std::move(o));
}

std::pair<vcSimHit, bool> vcSimScene::Cast(const vcVec3& o, const vcVec3& d) const {
  vcSimHit h;
  h.T = kMaxT;
  bool any = false;
  for (std::size_t i = 0; i < Objs.size(); ++i) {
    const vcSimHitT r = Objs[i].intersect(1e-9, o, d);
    if (r.Hit && r.T < h.T) {
      h.T = r.T;
      h.N = r.N;
      h.Obj = static_cast<std::int64_t>(i);
      any = true;
    }
  }
  if (any) h.P = o.Add(d.Scale(h.T));
  return {h, any};
}

bool vcSimScene::Occluded(double maxT, const vcVec3& o, const vcVec3& d) const {
  for (const vcSimObj& ob : Objs) {
    if (ob.Kind == vcSimRect) continue;
    const vcSimHitT r = ob.intersect(1e-6, o, d);
    if (r.Hit && r.T < maxT) return true;
  }
  return false;
}

vcVec3 vcSimScene::Albedo(std::int64_t obj, const vcVec3& P) const {
  vcCheckIndex("vcSimScene.Albedo", obj, static_cast<std::int64_t>(Objs.size()));
  const vcSimObj& ob = Objs[static_cast<std::size_t>(obj)];
  const vcVec3& a = ob.Mat.Albedo;
  const std::uint64_t s = Seed;
  constexpr double twoPi = 2 * kPi;
  switch (ob.Mat.Tex) {
    case 1:
      return a.Scale((1 + 0.06 * (vcSimNoise(s, 9 * P.x, 9 * P.z) - 0.5)) * (1 + 0.05 * std::sin(twoPi * P.x / 0.12)));
    case 2:
      return a.Scale(0.8 + 0.4 * vcSimNoise(s + 7, 3 * P.x, 25 * P.y));
    case 3: {
      static constexpr vcVec3 chart[4] = {{0.8, 0.15, 0.1}, {0.95, 0.75, 0.1}, {0.1, 0.45, 0.8}, {0.15, 0.65, 0.25}};
      const double u = (P.x - ob.Min[0]) / (ob.Max[0] - ob.Min[0]);
      const std::int64_t col = std::clamp<std::int64_t>(floorToI64(4 * u), 0, 3);
      const double w = 6 * (P.z - ob.Min[1]) / (ob.Max[1] - ob.Min[1]);
      const vcVec3 c = chart[col];
      const std::int64_t parity = floorToI64(w) + floorToI64(8 * u);
      return parity % 2 != 0 ? c : c.Scale(0.55);
    }
    case 4:
      return a.Scale(0.92 + 0.16 * vcSimNoise(s + 3, 14 * P.x, 14 * P.z + 14 * P.y));
    default:
      return a;
  }
}

// ---- Hash and noise ----

double vcSimHash(std::int64_t a, std::int64_t b, std::int64_t c) {
  std::uint64_t h = static_cast<std::uint64_t>(a) * 0x9e3779b97f4a7c15ULL ^
                    static_cast<std::uint64_t>(b) * 0xc2b2ae3d27d4eb4fULL ^
                    static_cast<std::uint64_t>(c) * 0x165667b19e3779f9ULL;
  h ^= h >> 31;
  h *= 0xd6e8feb86659fd93ULL;
  h ^= h >> 32;
  return static_cast<double>(h >> 11) * 0x1.0p-53;
}

double vcSimNoise(std::uint64_t seed, double x, double y) {
  const std::int64_t x0 = floorToI64(x), y0 = floorToI64(y);
  auto smooth = [](double f) { return f * f * (3 - 2 * f); };
  const double sx = smooth(x - static_cast<double>(x0));
  const double sy = smooth(y - static_cast<double>(y0));
  const auto s = static_cast<std::int64_t>(seed);
  const std::int64_t x1 = wrapAddI64(x0, 1), y1 = wrapAddI64(y0, 1);
  const double h00 = vcSimHash(x0, y0, s), h10 = vcSimHash(x1, y0, s);
  const double h01 = vcSimHash(x0, y1, s), h11 = vcSimHash(x1, y1, s);
  return (h00 * (1 - sx) + h10 * sx) * (1 - sy) + (h01 * (1 - sx) + h11 * sx) * sy;
}

// ---- Default room ----

std::shared_ptr<vcSimScene> vcSimDefaultScene(std::uint64_t seed) {
  auto sc = std::make_shared<vcSimScene>();
  sc->WallY = 3;
  sc->Seed = seed;
  auto obj = [](std::string name, std::string cls, vcSimKind kind) {
    vcSimObj o;
    o.Name = std::move(name);
    o.Class = std::move(cls);
    o.Kind = kind;
    return o;
  };

  vcSimObj wall = obj("wall", "wall", vcSimPlane);
  wall.N = {0, -1, 0};
  wall.D = -sc->WallY;
  wall.Mat.Albedo = {0.76, 0.73, 0.68};
  wall.Mat.Tex = 1;
  sc->Add(wall);

  vcSimObj floor = obj("floor", "floor", vcSimPlane);
  floor.N = {0, 0, 1};
  floor.D = 0;
  floor.Mat.Albedo = {0.36, 0.30, 0.24};
  floor.Mat.Tex = 2;
  sc->Add(floor);

  vcSimObj box = obj("box", "box", vcSimBox);
  box.Center = {-0.5, 2.5, 0.2};
  box.Half = {0.22, 0.17, 0.2};
  box.Yaw = 0.3490658503988659;
  box.Mat.Albedo = {0.62, 0.58, 0.52};
  box.Mat.Tex = 4;
  sc->Add(box);

  vcSimObj cyl = obj("cylinder", "cylinder", vcSimCylinder);
  cyl.Center = {0.12, 2.68, 0};
  cyl.Radius = 0.12;
  cyl.Z0 = 0;
  cyl.Z1 = 0.5;
  cyl.Mat.Albedo = {0.7, 0.07, 0.05};
  cyl.Mat.Gloss = 0.35;
  cyl.Mat.GlossExp = 40;
  sc->Add(cyl);

  vcSimObj sph = obj("sphere", "sphere", vcSimSphere);
  sph.Center = {0.68, 2.62, 0.17};
  sph.Radius = 0.17;
  sph.Mat.Albedo = {0.86, 0.8, 0.7};
  sph.Mat.Subsurface = 0.7;
  sc->Add(sph);

  vcSimObj poster = obj("poster", "poster", vcSimRect);
  poster.N = {0, -1, 0};
  poster.D = -sc->WallY;
  poster.Min = {-1.15, 0.75};
  poster.Max = {-0.6, 1.3};
  poster.Mat.Tex = 3;
  sc->Add(poster);

  vcSimObj small = obj("small dark box", "box", vcSimBox);
  small.Center = {-0.98, 2.86, 0.07};
  small.Half = {0.07, 0.07, 0.07};
  small.Yaw = -0.17453292519943295;
  small.Mat.Albedo = {0.07, 0.065, 0.06};
  sc->Add(small);
  return sc;
}

}  // namespace lw
