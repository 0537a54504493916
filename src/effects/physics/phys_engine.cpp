#include "effects/physics/phys_engine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/checked_cast.h"
#include "effects/core/fx_resolve.h"

namespace lw {

physEngineHooks& physHooks() {
  static physEngineHooks hooks;
  return hooks;
}

physSample physSampleOut(double r, double g, double b, double a) {
  if (!(a > 1.0 / 512.0)) return {};
  auto un = [a](double c) -> float {
    const double v = c / a;
    return static_cast<float>(v > 0 ? (v < 1 ? v : 1) : 0);  // NaN gives 0
  };
  return {{un(r), un(g), un(b)}, static_cast<float>(std::min(a, 1.0))};
}

physEngine::physEngine(physKind k, std::shared_ptr<const physGrid> grid, physCfg c)
    : kind(std::move(k)), cfg(std::move(c)), g(std::move(grid)) {
  if (!g) g = std::make_shared<const physGrid>();
  fw = 2 * g->w;
  fh = 2 * g->h;
  const std::size_t n = static_cast<std::size_t>(fw) * static_cast<std::size_t>(fh) * 4;
  field.assign(n, 0.0f);
  back.assign(n, 0.0f);
}

std::shared_ptr<physEngine> newPhysEngine(const physKind& kind, std::shared_ptr<const physGrid> grid,
                                          const physCfg& cfg) {
  auto e = std::make_shared<physEngine>(kind, std::move(grid), cfg);
  physLock lk = e->lock();
  e->restart(lk);
  return e;
}

void physStopSim(physSim* s) {
  if (auto* st = dynamic_cast<physStopper*>(s)) st->stop();
}

void physEngine::checkHeld(const physLock& held) const {
  if (!held.owns_lock() || held.mutex() != &mu) throw std::logic_error("physics engine used without its lock");
}

void physEngine::restart(const physLock& held) {
  checkHeld(held);
  physStopSim(sim.get());
  sim.reset();
  rnd.s = cfg.seed;
  materialFrame.clear();
  materialRGB = {};
  sim = kind.mk ? kind.mk() : nullptr;
  simT = 0;
  steps = 0;
  acc = 0;
  if (sim) sim->reset(*this);
  dirty = true;
}

void physEngine::stepOnce() {
  if (sim) sim->step(*this, kPhysDt);
  simT += kPhysDt;
  ++steps;
}

void physEngine::stepN(const physLock& held, int n) {
  checkHeld(held);
  for (int i = 0; i < n; ++i) stepOnce();
  dirty = true;
}

void physEngine::advance(const physLock& held, double now, double speed) {
  checkHeld(held);
  if (!std::isfinite(now)) return;
  if (!started) {
    started = true;
    lastNow = now;
    return;
  }
  double elapsed = now - lastNow;
  lastNow = now;
  if (elapsed <= 0) return;
  elapsed = std::min(elapsed, 0.25);
  if (!exportMode) {
    const physEngineHooks& h = hooks ? *hooks : physHooks();
    if (h.inkBeats) h.inkBeats(*this);
    if (h.handForces) h.handForces(*this, elapsed);
    if (h.wallBeats) h.wallBeats(*this);
    if (h.playDrive) h.playDrive(*this);
    if (h.oiqLive) h.oiqLive(*this);
    if (h.vxLive) h.vxLive(*this);
  }
  const double sp = std::isnan(speed) ? 0 : std::min(std::fabs(speed), 3.0);
  acc += elapsed * sp;
  int ran = 0;
  while (acc >= kPhysDt && ran < 4) {
    stepOnce();
    acc -= kPhysDt;
    ++ran;
  }
  if (ran == 4 && acc > kPhysDt) acc = 0;
  if (ran > 0) dirty = true;
}

void physEngine::render(const physLock& held) {
  checkHeld(held);
  if (!dirty) return;
  dirty = false;
  std::fill(back.begin(), back.end(), 0.0f);
  if (sim) sim->shade(*this);
  if (cfg.cpuMaterial) {
    const physEngineHooks& h = hooks ? *hooks : physHooks();
    if (h.materialPass) h.materialPass(*this);
  }
  field.swap(back);
}

namespace {

// The published picture at a point; the one body of sample and sampleSpan, so both give the same bits.
inline physSample sampleField(const physGrid& g, const std::vector<float>& field, int fw, int fh, double u, double v) {
  const double fx = (u - g.dx0) / (g.dx1 - g.dx0) * fw - 0.5;
  const double fy = (v - g.dy0) / (g.dy1 - g.dy0) * fh - 0.5;
  if (!(fx > -1 && fx < fw && fy > -1 && fy < fh)) return {};
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const double tx = fx - x0, ty = fy - y0;
  double acc4[4] = {0, 0, 0, 0};
  auto take = [&](int x, int y, double wgt) {
    if (x < 0 || y < 0 || x >= fw || y >= fh) return;
    const float* p = &field[(static_cast<std::size_t>(y) * fw + x) * 4];
    for (int k = 0; k < 4; ++k) acc4[k] += p[k] * wgt;
  };
  take(x0, y0, (1 - tx) * (1 - ty));
  take(x0 + 1, y0, tx * (1 - ty));
  take(x0, y0 + 1, (1 - tx) * ty);
  take(x0 + 1, y0 + 1, tx * ty);
  return physSampleOut(acc4[0], acc4[1], acc4[2], acc4[3]);
}

}  // namespace

physSample physEngine::sample(double u, double v) const { return sampleField(*g, field, fw, fh, u, v); }

void physEngine::sampleSpan(const double* u, const double* v, int n, physSample* out) const {
  const physGrid& grid = *g;
  for (int i = 0; i < n; ++i) out[i] = sampleField(grid, field, fw, fh, u[i], v[i]);
}

void physEngine::pourMore() {
  physLock lk = lock();
  if (auto* p = dynamic_cast<physPourer*>(sim.get())) {
    p->pour(*this);
  } else {
    restart(lk);
  }
  dirty = true;
}

// ---- drawing kit ----

void physEngine::over(int x, int y, float r, float gr, float b, float a) {
  if (x < 0 || y < 0 || x >= fw || y >= fh || !(a > 0)) return;
  a = std::min(a, 1.0f);
  float* p = &back[(static_cast<std::size_t>(y) * fw + x) * 4];
  p[0] = p[0] * (1 - a) + r * a;
  p[1] = p[1] * (1 - a) + gr * a;
  p[2] = p[2] * (1 - a) + b * a;
  p[3] = p[3] * (1 - a) + a;
}

void physEngine::add(int x, int y, float r, float gr, float b, float a) {
  if (x < 0 || y < 0 || x >= fw || y >= fh || !(a > 0)) return;
  float* p = &back[(static_cast<std::size_t>(y) * fw + x) * 4];
  p[0] += r * a;
  p[1] += gr * a;
  p[2] += b * a;
  p[3] = std::min(p[3] + a, 1.0f);
}

namespace {

bool finite3(double a, double b, double c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

// The cell range lo..hi (inclusive) limited to the field; empty when it misses the field.
struct Span {
  int lo, hi;
};
Span cellSpan(double lo, double hi, int n) {
  const double l = std::max(lo, -1.0), h = std::min(hi, static_cast<double>(n));
  if (!(l <= h)) return {0, -1};
  return {std::max(0, static_cast<int>(l)), std::min(n - 1, static_cast<int>(h))};
}

}  // namespace

void physEngine::disc(double x, double y, double radius, float r, float gr, float b, float a, bool additive) {
  if (!finite3(x, y, radius)) return;
  const double cx = 2 * x, cy = 2 * y;
  const double R = std::max(2 * radius, 0.6);
  const Span sx = cellSpan(std::floor(cx - R - 1), std::ceil(cx + R + 1), fw);
  const Span sy = cellSpan(std::floor(cy - R - 1), std::ceil(cy + R + 1), fh);
  for (int j = sy.lo; j <= sy.hi; ++j) {
    for (int i = sx.lo; i <= sx.hi; ++i) {
      const double d = std::hypot(i + 0.5 - cx, j + 0.5 - cy);
      const double wgt = std::clamp(R + 0.5 - d, 0.0, 1.0);
      if (!(wgt > 0)) continue;
      const auto al = static_cast<float>(wgt * a);
      if (additive) {
        add(i, j, r, gr, b, al);
      } else {
        over(i, j, r, gr, b, al);
      }
    }
  }
}

void physEngine::glow(double x, double y, double radius, float r, float gr, float b, float a) {
  if (!finite3(x, y, radius)) return;
  const double cx = 2 * x, cy = 2 * y;
  const double s = std::max(2 * radius, 0.7);
  const double R = 2.5 * s;
  const Span sx = cellSpan(std::floor(cx - R), std::ceil(cx + R), fw);
  const Span sy = cellSpan(std::floor(cy - R), std::ceil(cy + R), fh);
  for (int j = sy.lo; j <= sy.hi; ++j) {
    for (int i = sx.lo; i <= sx.hi; ++i) {
      const double dx = i + 0.5 - cx, dy = j + 0.5 - cy;
      const double wgt = std::exp(-(dx * dx + dy * dy) / (2 * s * s));
      if (wgt < 0.01) continue;
      add(i, j, r, gr, b, static_cast<float>(wgt * a));
    }
  }
}

void physEngine::streak(double x0, double y0, double x1, double y1, float r, float gr, float b, float a) {
  if (!finite3(x0, y0, x1) || !std::isfinite(y1)) return;
  const double dx = 2 * (x1 - x0), dy = 2 * (y1 - y0);
  const double longest = std::max(std::fabs(dx), std::fabs(dy));
  const int n = static_cast<int>(std::min<double>(truncToI64(longest) + 1, 64));
  for (int k = 0; k <= n; ++k) {
    const double t = static_cast<double>(k) / n;
    const std::int64_t px = truncToI64(2 * x0 + dx * t), py = truncToI64(2 * y0 + dy * t);
    if (px < 0 || py < 0 || px >= fw || py >= fh) continue;
    add(static_cast<int>(px), static_cast<int>(py), r, gr, b, static_cast<float>((0.35 + 0.65 * t) * a));
  }
}

void physEngine::rowsParallel(const physRowJob& job) {
  if (fh > 63) {
    physBands(fh, job, pool ? *pool : RowDispatcher::shared());
  } else if (job) {
    job(0, fh);
  }
}

// ---- page actions ----

int physRestartEngines(const std::vector<std::shared_ptr<physEngine>>& engines, std::string_view id, bool pour) {
  int n = 0;
  for (const auto& e : engines) {
    if (!e || e->kind.id != id) continue;
    if (pour) {
      e->pourMore();
    } else {
      physLock lk = e->lock();
      e->restart(lk);
    }
    ++n;
  }
  return n;
}

int removePhysicsAssignments(Project& p) {
  int n = 0;
  if (!p.scenes) return 0;
  for (Scene& s : *p.scenes) {
    if (!s.assign) continue;
    for (auto it = s.assign->begin(); it != s.assign->end();) {
      if (isPhysFx(it->second.id)) {
        it = s.assign->erase(it);
        ++n;
      } else {
        ++it;
      }
    }
  }
  return n;
}

void physFluidPour(physFluidLevels& f, double fill, int open) {
  const double add = std::max(0.0, std::min(0.5 * fill * open, 0.95 * open - (f.injected - f.drained)));
  f.target = f.injected + add;
  f.phase = 0;
  f.phaseT = 0;
}

void physSandPour(physSandLevels& s, int open) {
  s.target = std::min<std::int64_t>(s.target / 2 + s.count, truncToI64(0.95 * open));
  s.phase = 0;
  s.phaseT = 0;
}

}  // namespace lw
