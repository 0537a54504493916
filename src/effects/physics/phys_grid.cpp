#include "effects/physics/phys_grid.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/checked_cast.h"
#include "effects/physics/model_effects.h"
#include "project/exclusion_mask.h"

namespace lw {

namespace {

constexpr std::size_t kMaxObstacleOutlines = 32000;

int clampInt(std::int64_t v, int lo, int hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return static_cast<int>(v);
}

// Nearest whole number, halves away from zero, for finite values in range.
std::int64_t roundAway(double v) { return truncToI64(std::round(v)); }

bool hasPoly(std::span<const Point> p) { return p.size() >= 3; }

}  // namespace

physBox physPolyBox(std::span<const Point> pts) {
  physBox b{1, 1, 0, 0};
  for (const Point& p : pts) {
    b.x0 = std::min(b.x0, p[0]);
    b.y0 = std::min(b.y0, p[1]);
    b.x1 = std::max(b.x1, p[0]);
    b.y1 = std::max(b.y1, p[1]);
  }
  // A NaN coordinate leaves the comparisons false; the negated test sends it to the unit square too.
  if (!(b.x1 - b.x0 >= 0.001) || !(b.y1 - b.y0 >= 0.001)) return {0, 0, 1, 1};
  return b;
}

std::vector<Point> physSurfacePoly(const Surface& s) {
  if (s.poly && s.poly->size() >= 3) return *s.poly;
  if (s.quad) return *s.quad;
  return s.poly ? *s.poly : std::vector<Point>{};
}

std::optional<std::vector<Point>> physMainWall(const Project* p) {
  if (!p || !p->surfaces) return std::nullopt;
  std::optional<std::vector<Point>> found;
  int n = 0;
  for (const Surface& s : *p->surfaces) {
    if (s.cls != "wall" || !s.visible() || s.muted || s.occluder) continue;
    std::vector<Point> poly = physSurfacePoly(s);
    if (poly.size() < 3) continue;
    if (++n > 1) return std::nullopt;
    found = std::move(poly);
  }
  return found;
}

physGrid physBuildGrid(std::span<const physOutline> outlines, int n, bool boxes, std::span<const Point> own,
                       double aspect, double x0, double y0, double x1, double y1, const std::string& ownID,
                       std::span<const Point> lit, const physSurfMask* mask) {
  physGrid g;
  double rw = x1 - x0, rh = y1 - y0;
  if (!(rw > 0) || !(rh > 0) || !std::isfinite(rw) || !std::isfinite(rh)) {
    x0 = 0, y0 = 0, x1 = 1, y1 = 1, rw = 1, rh = 1;
  }
  if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 16.0 / 9.0;
  n = std::clamp(n, 1, 4096);
  const double e = rw * aspect / rh;
  if (e >= 1) {
    g.w = n;
    g.h = clampInt(roundAway(n / e), 0, n);
  } else {
    g.w = clampInt(roundAway(n * e), 0, n);
    g.h = n;
  }
  g.w = std::max(g.w, 12);
  g.h = std::max(g.h, 12);
  const int w = g.w, h = g.h;
  const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  g.dx0 = x0, g.dy0 = y0, g.dx1 = x1, g.dy1 = y1;
  g.solid.assign(cells, 0);
  g.obj.assign(cells, 0);
  g.objs.resize(outlines.size());
  g.src.assign(outlines.begin(), outlines.end());
  g.own.assign(own.begin(), own.end());
  g.ownID = ownID;

  auto cellU = [&](int x) { return x0 + (x + 0.5) / w * rw; };
  auto cellV = [&](int y) { return y0 + (y + 0.5) / h * rh; };

  // Largest bounding box first, so a smaller object lying on a larger one wins the shared cells.
  std::vector<std::size_t> order(outlines.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<double> area(outlines.size());
  for (std::size_t i = 0; i < outlines.size(); ++i) {
    const physBox b = physPolyBox(outlines[i].poly);
    area[i] = (b.x1 - b.x0) * (b.y1 - b.y0);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return area[a] > area[b]; });
  const bool tooMany = outlines.size() > kMaxObstacleOutlines;
  for (std::size_t i : order) {
    const physOutline& o = outlines[i];
    g.objs[i].id = o.id;
    g.objs[i].mat = o.mat;
    g.objs[i].roles = o.roles;
    if ((!ownID.empty() && o.id == ownID) || o.poly.size() < 3 || tooMany) continue;
    double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
    for (const Point& p : o.poly) {
      bx0 = std::min(bx0, p[0]), by0 = std::min(by0, p[1]);
      bx1 = std::max(bx1, p[0]), by1 = std::max(by1, p[1]);
    }
    const int cl = clampInt(floorToI64((bx0 - x0) / rw * w), 0, w - 1);
    const int cr = clampInt(truncToI64(std::ceil((bx1 - x0) / rw * w)), 0, w - 1);
    const int ct = clampInt(floorToI64((by0 - y0) / rh * h), 0, h - 1);
    const int cb = clampInt(truncToI64(std::ceil((by1 - y0) / rh * h)), 0, h - 1);
    const auto num = static_cast<std::uint16_t>(i + 1);
    for (int y = ct; y <= cb; ++y) {
      const double v = cellV(y);
      for (int x = cl; x <= cr; ++x) {
        if (modelOutlineContains(cellU(x), v, o)) g.obj[static_cast<std::size_t>(y) * w + x] = num;
      }
    }
  }

  const bool ownGiven = hasPoly(own);
  for (int y = 0; y < h; ++y) {
    const double v = cellV(y);
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      if (ownGiven && !pointInPolyXY(own, cellU(x), v)) {
        g.solid[i] = 1;
        g.obj[i] = 0;
        continue;
      }
      const std::uint16_t k = g.obj[i];
      if (k == 0) continue;
      if (!boxes) {
        g.solid[i] = 1;
        continue;
      }
      const bool left = x == 0 || g.obj[i - 1] != k;
      const bool right = x == w - 1 || g.obj[i + 1] != k;
      const bool bottom = y == h - 1 || g.obj[i + w] != k;
      if (left || right || bottom) g.solid[i] = 1;
    }
  }
  for (int x = 0; x < w; ++x) g.solid[static_cast<std::size_t>(h - 1) * w + x] = 1;
  for (int y = 0; y < h; ++y) {
    g.solid[static_cast<std::size_t>(y) * w] = 1;
    g.solid[static_cast<std::size_t>(y) * w + w - 1] = 1;
  }
  const bool litGiven = hasPoly(lit);
  if (litGiven) {
    for (int y = 0; y < h; ++y) {
      const double v = cellV(y);
      for (int x = 0; x < w; ++x) {
        if (pointInPolyXY(lit, cellU(x), v)) continue;
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        g.solid[i] = 1;
        g.obj[i] = 0;
      }
    }
  }
  if (litGiven || ownGiven) {
    g.topInlet.assign(static_cast<std::size_t>(w), h);
    for (int x = 0; x < w; ++x) {
      const double u = cellU(x);
      for (int y = 0; y < h; ++y) {
        const double v = cellV(y);
        if ((!litGiven || pointInPolyXY(lit, u, v)) && (!ownGiven || pointInPolyXY(own, u, v))) {
          g.topInlet[static_cast<std::size_t>(x)] = y;
          break;
        }
      }
    }
  }
  if (mask && mask->classify) {
    g.surf = mask->classify(w, h, x0, y0, x1, y1);
    if (g.surf.size() != cells) g.surf.clear();  // a mask of the wrong size is no mask
    g.surfRests = mask->allowsRest;
  }
  g.finish();
  return g;
}

void physGrid::finish() {
  const std::size_t nObj = objs.size();
  std::vector<double> sx(nObj, 0), sy(nObj, 0);
  for (physObj& o : objs) {
    o.x0 = w, o.y0 = h, o.x1 = -1, o.y1 = -1;
    o.cells = 0;
    o.cx = 0, o.cy = 0;
    o.top.clear();
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int k = obj[static_cast<std::size_t>(y) * w + x];
      if (k < 1 || static_cast<std::size_t>(k) > nObj) continue;
      physObj& o = objs[static_cast<std::size_t>(k - 1)];
      ++o.cells;
      sx[k - 1] += x;
      sy[k - 1] += y;
      o.x0 = std::min(o.x0, x), o.y0 = std::min(o.y0, y);
      o.x1 = std::max(o.x1, x), o.y1 = std::max(o.y1, y);
    }
  }
  for (std::size_t k = 0; k < nObj; ++k) {
    physObj& o = objs[k];
    if (o.cells == 0) continue;
    o.cx = sx[k] / o.cells;
    o.cy = sy[k] / o.cells;
    o.top.assign(static_cast<std::size_t>(o.x1 - o.x0 + 1), -1);
    for (int x = o.x0; x <= o.x1; ++x) {
      for (int y = o.y0; y <= o.y1; ++y) {
        if (obj[static_cast<std::size_t>(y) * w + x] == k + 1) {
          o.top[static_cast<std::size_t>(x - o.x0)] = y;
          break;
        }
      }
    }
  }

  open = 0;
  ledges.clear();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      if (solid[i]) continue;
      ++open;
      if (y + 1 >= h || !solid[i + w]) continue;
      if (!surf.empty() && surfRests && !surfRests(surf[i + w])) continue;
      ledges.push_back(static_cast<std::int32_t>(i));
    }
  }

  std::vector<int> big = bigObjects(5);
  std::vector<int> containers;
  for (int k : big) {
    if (objs[static_cast<std::size_t>(k)].roles & kRoleContainer) containers.push_back(k);
  }
  if (!containers.empty()) big = containers;
  streams.clear();
  for (int k : big) {
    const double cx = objs[static_cast<std::size_t>(k)].cx;
    const int c = clampInt(roundAway(cx), 2, w - 3);
    if (solid[static_cast<std::size_t>(c)]) continue;
    bool farEnough = true;
    for (int a : streams) farEnough = farEnough && physAbsI(c - a) > 7;
    if (farEnough) streams.push_back(c);
  }
  if (streams.empty()) streams.push_back(w / 2);
  buildSDF();
}

std::vector<int> physGrid::bigObjects(int limit) const {
  std::vector<int> out;
  for (std::size_t k = 0; k < objs.size(); ++k) {
    if (objs[k].cells > 11) out.push_back(static_cast<int>(k));
  }
  std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
    return objs[static_cast<std::size_t>(a)].x1 - objs[static_cast<std::size_t>(a)].x0 >
           objs[static_cast<std::size_t>(b)].x1 - objs[static_cast<std::size_t>(b)].x0;
  });
  if (limit >= 0 && out.size() > static_cast<std::size_t>(limit)) out.resize(static_cast<std::size_t>(limit));
  return out;
}

void physGrid::buildSDF() {
  constexpr float kDiag = 1.4142135f;
  const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  sdf.assign(cells, 0.0f);
  for (std::size_t i = 0; i < cells; ++i) sdf[i] = solid[i] ? 0.0f : 1e9f;
  auto at = [&](int x, int y) -> float& { return sdf[static_cast<std::size_t>(y) * w + x]; };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float d = at(x, y);
      if (x > 0) d = physMinF(d, at(x - 1, y) + 1.0f);
      if (y > 0) {
        d = physMinF(d, at(x, y - 1) + 1.0f);
        if (x > 0) d = physMinF(d, at(x - 1, y - 1) + kDiag);
        if (x + 1 < w) d = physMinF(d, at(x + 1, y - 1) + kDiag);
      }
      at(x, y) = d;
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    for (int x = w - 1; x >= 0; --x) {
      float d = at(x, y);
      if (x + 1 < w) d = physMinF(d, at(x + 1, y) + 1.0f);
      if (y + 1 < h) {
        d = physMinF(d, at(x, y + 1) + 1.0f);
        if (x + 1 < w) d = physMinF(d, at(x + 1, y + 1) + kDiag);
        if (x > 0) d = physMinF(d, at(x - 1, y + 1) + kDiag);
      }
      at(x, y) = d;
    }
  }
}

bool physGrid::solidAt(int x, int y) const {
  if (x < 0 || x >= w) return true;
  if (y >= h) return true;
  if (y < 0) return false;
  return solid[static_cast<std::size_t>(y) * w + x] != 0;
}

bool physGrid::solidF(double x, double y) const {
  return solidAt(clampInt(floorToI64(x), -1, w), clampInt(floorToI64(y), -1, h));
}

int physGrid::objAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= w || y >= h) return -1;
  return static_cast<int>(obj[static_cast<std::size_t>(y) * w + x]) - 1;
}

double physGrid::bil(std::span<const double> v, double x, double y) const {
  if (w <= 0 || h <= 0 || v.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return 0;
  if (!std::isfinite(x)) x = 0;
  if (!std::isfinite(y)) y = 0;
  x = std::clamp(x - 0.5, 0.0, static_cast<double>(w - 1));
  y = std::clamp(y - 0.5, 0.0, static_cast<double>(h - 1));
  const int ix0 = static_cast<int>(x), iy0 = static_cast<int>(y);
  const int ix1 = std::min(ix0 + 1, w - 1), iy1 = std::min(iy0 + 1, h - 1);
  const double fx = x - ix0, fy = y - iy0;
  auto s = [&](int cx, int cy) { return v[static_cast<std::size_t>(cy) * w + cx]; };
  const double a = s(ix0, iy0) + (s(ix1, iy0) - s(ix0, iy0)) * fx;
  const double b = s(ix0, iy1) + (s(ix1, iy1) - s(ix0, iy1)) * fx;
  return a + (b - a) * fy;
}

physDist physGrid::dist(double x, double y) const {
  if (sdf.empty()) return {};
  if (!std::isfinite(x)) x = 0;
  if (!std::isfinite(y)) y = 0;
  // Far outside the grid every lookup clamps to an edge cell; keep the offsets finite and small.
  x = std::clamp(x, -2.0, w + 2.0);
  y = std::clamp(y, -2.0, h + 2.0);
  const int i0 = static_cast<int>(std::floor(x - 0.5)), j0 = static_cast<int>(std::floor(y - 0.5));
  auto s = [&](int i, int j) -> double {
    i = std::clamp(i, 0, w - 1);
    j = std::clamp(j, 0, h - 1);
    return sdf[static_cast<std::size_t>(j) * w + i];
  };
  const double s00 = s(i0, j0), s10 = s(i0 + 1, j0), s01 = s(i0, j0 + 1), s11 = s(i0 + 1, j0 + 1);
  const double fx = x - 0.5 - i0, fy = y - 0.5 - j0;
  physDist r;
  r.d = s00 * (1 - fx) * (1 - fy) + s10 * fx * (1 - fy) + s01 * (1 - fx) * fy + s11 * fx * fy - 0.5;
  r.gx = (s10 - s00) * (1 - fy) + (s11 - s01) * fy;
  r.gy = (s01 - s00) * (1 - fx) + (s11 - s10) * fx;
  return r;
}

physSpawn physGrid::topSpawn(double x, double y, double offset) const {
  if (topInlet.size() != static_cast<std::size_t>(w) || w <= 0) return {y, true};
  const int col = clampInt(floorToI64(x), 0, w - 1);
  const int t = topInlet[static_cast<std::size_t>(col)];
  if (t >= h - 1) return {y, false};
  const double height = t + offset;
  if (height >= h - 1 || solidF(x, height)) return {height, false};
  return {height, true};
}

}  // namespace lw
