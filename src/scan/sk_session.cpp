#include "scan/sk_session.h"

#include <cmath>
#include <limits>

#include "render/mask.h"

namespace lw {

namespace {

constexpr double kBigMove = 0.03;   // normalised distance a move must exceed to ask for re-measuring
constexpr double kBigTurn = 0.05;   // radians a drag rotation must exceed to ask for re-measuring

bool finitePt(const Pt& p) { return skFinite(p.x) && skFinite(p.y); }

PtOk meanOfFinite(std::span<const Pt> poly) {
  double sx = 0, sy = 0;
  int n = 0;
  for (const Pt& p : poly) {
    if (!finitePt(p)) continue;
    sx += p.x;
    sy += p.y;
    ++n;
  }
  if (n == 0) return {};
  return {sx / n, sy / n, true};
}

Polygon clampAll(Polygon poly) {
  for (Pt& p : poly) p = {skClamp(p.x), skClamp(p.y)};
  return poly;
}

}  // namespace

bool skFinite(double x) { return std::isfinite(x); }

double skClamp(double x) {
  if (!skFinite(x)) return 0;
  return x < 0 ? 0 : (x > 1 ? 1 : x);
}

Polygon skCleanPoly(std::span<const Pt> poly) {
  Polygon out;
  out.reserve(poly.size());
  for (const Pt& p : poly) {
    if (finitePt(p)) out.push_back({skClamp(p.x), skClamp(p.y)});
  }
  if (out.size() <= 2) return {};
  return out;
}

skSession newSkSession() { return skSession{}; }

bool skSession::okSurf(std::span<const skSurf> surfs, int i) const {
  return i >= 0 && static_cast<std::size_t>(i) < surfs.size() && surfs[static_cast<std::size_t>(i)].Poly.size() >= 3;
}

std::vector<int> skSession::Selection() const {
  std::vector<int> out;
  if (!Multi.empty()) {
    for (const auto& [i, on] : Multi) out.push_back(i);
  } else if (Sel >= 0) {
    out.push_back(Sel);
  }
  return out;
}

void skSession::Pick(int i) {
  Multi.clear();
  if (i < 0) {
    Sel = -1;
  } else {
    Multi[i] = true;
    Sel = i;
  }
  Vert = -1;
  ++Ver;
}

PtOk skSession::Centroid(std::span<const skSurf> surfs) const {
  double sx = 0, sy = 0;
  long n = 0;
  for (int i : Selection()) {
    if (!okSurf(surfs, i)) continue;
    for (const Pt& p : surfs[static_cast<std::size_t>(i)].Poly) {
      if (!finitePt(p)) continue;
      sx += p.x;
      sy += p.y;
      ++n;
    }
  }
  if (n == 0) return {};
  return {skClamp(sx / static_cast<double>(n)), skClamp(sy / static_cast<double>(n)), true};
}

PtOk skSession::HandleNorm(std::span<const skSurf> surfs, double offsetPx, double photoH) const {
  const PtOk c = Centroid(surfs);
  if (!c.ok || !skFinite(photoH) || photoH <= 0 || !skFinite(offsetPx)) return {};
  return {c.x, skClamp(c.y - offsetPx / photoH), true};
}

void skSession::Down(std::span<skSurf> surfs, bool add, double nx, double ny, double px, double py,
                     double handleOffset, double rotateR, double pointR, const skPhotoRect& photo) {
  if (!skFinite(nx) || !skFinite(ny) || !skFinite(px) || !skFinite(py)) return;
  nx = skClamp(nx);
  ny = skClamp(ny);
  auto at = [&](int i) -> skSurf& { return surfs[static_cast<std::size_t>(i)]; };
  auto startMove = [&](int i) {
    Multi.clear();
    Multi[i] = true;
    Vert = -1;
    Mode = skMove;
    Anchor = {nx, ny};
    Dirty = false;
    Orig.clear();
    Orig[i] = at(i).Poly;
    ++Ver;
  };

  // The rotate handle.
  if (const PtOk h = HandleNorm(surfs, handleOffset, photo.h); h.ok && skFinite(rotateR) && rotateR > 0) {
    const double hx = h.x * photo.w + photo.x, hy = h.y * photo.h + photo.y;
    if (skFinite(hx) && skFinite(hy) && std::hypot(hx - px, hy - py) <= rotateR) {
      Orig.clear();
      for (int i : Selection()) {
        if (okSurf(surfs, i)) Orig[i] = at(i).Poly;
      }
      if (Orig.empty()) return;
      const PtOk c = Centroid(surfs);
      RC = {c.x, c.y};
      RA0 = std::atan2(ny - RC.y, nx - RC.x);
      Mode = skRotate;
      Dirty = false;
      ++Ver;
      return;
    }
  }

  // A point of the current outline.
  if (!add && Multi.size() <= 1 && okSurf(surfs, Sel) && skFinite(pointR) && pointR > 0) {
    const Polygon& poly = at(Sel).Poly;
    int best = -1;
    double bestD = pointR;
    for (std::size_t k = 0; k < poly.size(); ++k) {
      if (!finitePt(poly[k])) continue;
      const double d = std::hypot((poly[k].x - nx) * photo.w, (poly[k].y - ny) * photo.h);
      if (d < bestD) {
        bestD = d;
        best = static_cast<int>(k);
      }
    }
    if (best >= 0) {
      Vert = best;
      Mode = skPoint;
      Dirty = false;
      Orig.clear();
      Orig[Sel] = poly;
      ++Ver;
      return;
    }
  }

  // Inside the current outline: drag it even when a smaller one lies under the press.
  if (!add && !PickSmallest && okSurf(surfs, Sel) && pointInPolyN(at(Sel).Poly, nx, ny)) {
    startMove(Sel);
    return;
  }

  // The smallest outline under the press; the earlier one on equal areas.
  int winner = -1;
  double bestArea = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < surfs.size(); ++i) {
    const Polygon& poly = surfs[i].Poly;
    if (poly.size() < 3 || !pointInPolyN(poly, nx, ny)) continue;
    const double a = polyArea(poly);
    if (skFinite(a) && a < bestArea) {
      bestArea = a;
      winner = static_cast<int>(i);
    }
  }
  if (winner < 0) return;
  if (add) {
    if (auto it = Multi.find(winner); it != Multi.end() && it->second) {
      Multi.erase(it);
    } else {
      Multi[winner] = true;
    }
    Sel = winner;
    Vert = -1;
    ++Ver;
    return;
  }
  Sel = winner;
  startMove(winner);
}

void skSession::Drag(std::span<skSurf> surfs, double nx, double ny) {
  if (!skFinite(nx) || !skFinite(ny)) return;
  nx = skClamp(nx);
  ny = skClamp(ny);
  switch (Mode) {
    case skMove: {
      double dx = nx - Anchor.x, dy = ny - Anchor.y;
      if (Orig.empty() || !skFinite(dx) || !skFinite(dy)) return;
      // The group stops at the photo edge with its shape intact.
      for (const auto& [i, copy] : Orig) {
        for (const Pt& p : copy) {
          if (!finitePt(p)) continue;
          dx = std::max(-p.x, std::min(1 - p.x, dx));
          dy = std::max(-p.y, std::min(1 - p.y, dy));
        }
      }
      for (const auto& [i, copy] : Orig) {
        if (!okSurf(surfs, i)) continue;
        skSurf& s = surfs[static_cast<std::size_t>(i)];
        if (s.Poly.size() != copy.size()) continue;
        for (std::size_t k = 0; k < copy.size(); ++k) s.Poly[k] = {copy[k].x + dx, copy[k].y + dy};
        if (std::hypot(dx, dy) > kBigMove) big(s.ID);
        Dirty = true;
      }
      break;
    }
    case skPoint: {
      if (!okSurf(surfs, Sel)) return;
      Polygon& poly = surfs[static_cast<std::size_t>(Sel)].Poly;
      if (Vert < 0 || static_cast<std::size_t>(Vert) >= poly.size()) return;
      poly[static_cast<std::size_t>(Vert)] = {nx, ny};
      Dirty = true;
      break;
    }
    case skRotate: {
      const double a = std::atan2(ny - RC.y, nx - RC.x) - RA0;
      if (Orig.empty() || !skFinite(a)) return;
      for (const auto& [i, copy] : Orig) {
        if (!okSurf(surfs, i)) continue;
        skSurf& s = surfs[static_cast<std::size_t>(i)];
        if (s.Poly.size() != copy.size()) continue;
        s.Poly = clampAll(rotPoly(copy, a, RC.x, RC.y));
        if (std::fabs(a) > kBigTurn) big(s.ID);
        Dirty = true;
      }
      break;
    }
    case skNone:
      return;
  }
  ++Ver;
}

std::string skSession::Up() {
  const skMode was = Mode;
  const bool dirty = Dirty;
  Mode = skNone;
  Dirty = false;
  Orig.clear();
  if (!dirty) return "";
  switch (was) {
    case skMove: return "moved";
    case skPoint: return "point";
    case skRotate: return "rotated";
    case skNone: break;
  }
  return "";
}

bool skSession::Abort(std::span<skSurf> surfs) {
  bool restored = false;
  if (Mode != skNone && Dirty) {
    for (const auto& [i, copy] : Orig) {
      if (i < 0 || static_cast<std::size_t>(i) >= surfs.size() || copy.size() <= 2) continue;
      surfs[static_cast<std::size_t>(i)].Poly = copy;
      restored = true;
    }
  }
  Mode = skNone;
  Dirty = false;
  Orig.clear();
  if (restored) ++Ver;
  return restored;
}

void skSession::big(const std::string& id) {
  if (!Big) Big.emplace();
  if (!id.empty()) (*Big)[id] = true;
}

std::optional<std::map<std::string, bool>> skSession::TakeBig() {
  std::optional<std::map<std::string, bool>> out = std::move(Big);
  Big.reset();
  return out;
}

bool skSession::Scale(std::span<skSurf> surfs, double factor) {
  if (!skFinite(factor) || factor <= 0) return false;
  bool changed = false;
  for (int i : Selection()) {
    if (!okSurf(surfs, i)) continue;
    Polygon& poly = surfs[static_cast<std::size_t>(i)].Poly;
    const PtOk c = meanOfFinite(poly);
    if (!c.ok) continue;
    for (Pt& p : poly) p = {skClamp((p.x - c.x) * factor + c.x), skClamp((p.y - c.y) * factor + c.y)};
    changed = true;
  }
  if (changed) ++Ver;
  return changed;
}

bool skSession::RotateBy(std::span<skSurf> surfs, double angle) {
  const PtOk c = Centroid(surfs);
  if (!skFinite(angle) || !c.ok) return false;
  bool turned = false;
  for (int i : Selection()) {
    if (!okSurf(surfs, i)) continue;
    skSurf& s = surfs[static_cast<std::size_t>(i)];
    s.Poly = clampAll(rotPoly(s.Poly, angle, c.x, c.y));
    big(s.ID);
    turned = true;
  }
  if (turned) ++Ver;
  return turned;
}

bool skSession::Nudge(std::span<skSurf> surfs, double dx, double dy) {
  if (!skFinite(dx) || !skFinite(dy)) return false;
  bool moved = false;
  for (int i : Selection()) {
    if (!okSurf(surfs, i)) continue;
    Polygon& poly = surfs[static_cast<std::size_t>(i)].Poly;
    bool fits = true;
    for (const Pt& p : poly) {
      const double x = p.x + dx, y = p.y + dy;
      if (!(x >= 0 && x <= 1 && y >= 0 && y <= 1)) {
        fits = false;
        break;
      }
    }
    if (!fits) continue;
    Polygon next;
    next.reserve(poly.size());
    for (const Pt& p : poly) next.push_back({p.x + dx, p.y + dy});
    poly = std::move(next);
    moved = true;
  }
  if (moved) ++Ver;
  return moved;
}

bool skSession::AddPoint(std::span<skSurf> surfs) {
  if (!okSurf(surfs, Sel)) return false;
  Polygon& poly = surfs[static_cast<std::size_t>(Sel)].Poly;
  const std::size_t n = poly.size();
  std::size_t best = n;
  double bestLen = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Pt& a = poly[i];
    const Pt& b = poly[(i + 1) % n];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (skFinite(len) && len > bestLen) {
      bestLen = len;
      best = i;
    }
  }
  if (best == n) return false;
  const Pt& a = poly[best];
  const Pt& b = poly[(best + 1) % n];
  const Pt mid{skClamp((a.x + b.x) / 2), skClamp((a.y + b.y) / 2)};
  poly.insert(poly.begin() + static_cast<std::ptrdiff_t>(best + 1), mid);
  Vert = static_cast<int>(best + 1);
  ++Ver;
  return true;
}

bool skSession::DelPoint(std::span<skSurf> surfs) {
  if (!okSurf(surfs, Sel)) return false;
  Polygon& poly = surfs[static_cast<std::size_t>(Sel)].Poly;
  if (Vert < 0 || static_cast<std::size_t>(Vert) >= poly.size() || poly.size() < 4) return false;
  poly.erase(poly.begin() + Vert);
  Vert = -1;
  ++Ver;
  return true;
}

bool skSession::ResetBox(std::span<skSurf> surfs) {
  if (!okSurf(surfs, Sel)) return false;
  skSurf& s = surfs[static_cast<std::size_t>(Sel)];
  const std::array<Pt, 4> quad = bboxQuadOf(s.Poly);
  Polygon box = skCleanPoly(quad);
  if (box.empty()) return false;
  s.Poly = std::move(box);
  Vert = -1;
  ++Ver;
  return true;
}

skSession::CopyResult skSession::CopyShape(std::span<const skSurf> surfs) {
  if (!okSurf(surfs, Sel)) return {};
  Polygon shape = skCleanPoly(normShape(surfs[static_cast<std::size_t>(Sel)].Poly));
  if (shape.empty()) return {};
  Copied = std::move(shape);
  return {static_cast<int>(Copied.size()), true};
}

bool skSession::PasteShape(std::span<skSurf> surfs) {
  if (!okSurf(surfs, Sel) || skCleanPoly(Copied).empty()) return false;
  skSurf& s = surfs[static_cast<std::size_t>(Sel)];
  Polygon fitted = skCleanPoly(fitShape(Copied, s.Poly));
  if (fitted.empty()) return false;
  s.Poly = std::move(fitted);
  Vert = -1;
  ++Ver;
  return true;
}

}  // namespace lw
