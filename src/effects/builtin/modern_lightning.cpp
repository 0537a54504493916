#include "effects/builtin/modern_lightning.h"

#include <cmath>

#include "effects/builtin/modern_shade.h"

namespace lw {
namespace {

constexpr double kSlotLen = 1.6;

// The slot's decisions without jag tables: the straight painter's form of the plan.
struct slotPlan {
  std::int64_t slot = 0;
  bool on = false;
  double jitter = 0, strength = 0, bx = 0, drift = 0, floorX = 0;
  int n = 0;
  double vb[4]{}, lb[4]{}, dir[4]{}, startX[4]{};
};

double h(std::int64_t slot, std::int64_t k) { return hash2(slot, k); }

// Fills the decisions; jag(y, seed) gives the jag offset (from tables or hashes).
template <class Jag>
void decide(std::int64_t slot, slotPlan& p, Jag jagMain) {
  p.slot = slot;
  p.on = h(slot, 51) < 0.45;
  p.jitter = 0.35 * h(slot, 42);
  if (!p.on) return;
  p.strength = 0.65 + 0.35 * h(slot, 43);
  p.bx = 0.18 + 0.64 * h(slot, 9);
  p.drift = (h(slot, 10) - 0.5) * 0.25;
  p.n = 2 + static_cast<int>(truncToI64(h(slot, 20) * 2.99));
  for (int j = 0; j < p.n; ++j) {
    p.vb[j] = 0.2 + 0.5 * h(slot, j + 20);
    p.lb[j] = 0.15 + 0.3 * h(slot, j + 30);
    p.dir[j] = 0.1 + 0.3 * h(slot, j + 50);
    if (h(slot, j + 60) < 0.5) p.dir[j] = -p.dir[j];
    p.startX[j] = p.drift * p.vb[j] + p.bx + jagMain(p.vb[j]);
  }
  p.floorX = p.bx + p.drift + jagMain(1.0);
}

template <class Value>
double jagSum(double y, std::int64_t seed, Value value) {
  double sum = 0, f = 7, a = 0.075;
  for (int i = 0; i < kJagOctaves; ++i) {
    std::int64_t off = 17 * seed * i;
    double e = y * f + static_cast<double>(off);
    std::int64_t k = floorToI64(e);
    double w = e - static_cast<double>(k);
    double p = value(i, k, off) - 0.5;
    double q = value(i, k + 1, off) - 0.5;
    sum += (p + (q - p) * w) * a * 2;
    f *= 2.03;
    a *= 0.52;
  }
  return sum;
}

// The painter over either form: src gives jagMain(y) and jagBranch(j, y).
template <class Src>
rgb strike(const slotPlan& P, const Src& src, double x, double y, double u, double v, double t, rgb c,
           double inten) {
  double B = 0, F = 0;
  double phase = t - std::floor(t / kSlotLen) * kSlotLen - P.jitter;
  if (P.on && phase > 0) {
    double s1 = fexp(-16 * phase);
    double s2 = phase > 0.11 ? 0.55 * fexp(-20 * (phase - 0.11)) : 0;
    B = (s1 + s2) * P.strength;
    F = (0.8 * s1 + 0.5 * s2 + 0.28 * fexp(-3.5 * phase)) * P.strength;
  }
  double mx = 0;
  if (B > 0.001 || F > 0.001) mx = P.bx + P.drift * v + src.jagMain(v);
  double core = 0, glow = 0;
  if (B > 0.001) {
    if (std::fabs(u - P.bx - P.drift * v) <= 0.247) {
      double d = std::fabs(u - mx);
      core = fexp(-d * d / 1.6e-5);
      glow = 0.45 * fexp(-d * d / (36 * 0.004 * 0.004));
    }
    for (int j = 0; j < P.n; ++j) {
      double dd = v - P.vb[j];
      if (dd < 0 || dd > P.lb[j]) continue;
      double base = P.startX[j] + P.dir[j] * dd * 1.2;
      if (std::fabs(u - base) > 0.2) continue;
      double g = 1 - dd / P.lb[j];
      double d = std::fabs(u - (base + g * src.jagBranch(j, 2 * dd)));
      core += 0.6 * g * g * fexp(-d * d / 3.61e-6);
      glow += 0.6 * g * g * 0.35 * fexp(-d * d / (36 * 0.0019 * 0.0019));
    }
    core = core * B * 2.2;
    glow = glow * B * 2.2;
  }
  rgb k = c.mix(rgb{1, 1, 1}, 0.62f);
  double n = fbm3(x * 1.6 + 0.035 * t, 1.8 * y + 0.05 * t);
  double cloud = 0.04 + 0.14 * smooth(0.35, 0.8, n) * (1 - 0.6 * v);
  double flash = 0, floorL = 0;
  if (F > 0.001) {
    flash = (0.1 + 0.12 * fexp(-sq((u - mx) * 3))) * F;
    if (std::fabs(u - P.floorX) <= 0.67) floorL = 0.65 * F * fexp(-sq((u - P.floorX) * 6)) * smooth(0.75, 1, v);
    cloud = cloud + 0.5 * F * n;
  }
  double L = 0.7 * floorL + flash;
  double r = 0.45 * cloud + L * k.r + 1.05 * core + 1.2 * glow * k.r + 0.015;
  double gg = 0.5 * cloud + L * k.g + 1.15 * core + 1.2 * glow * k.g + 0.015;
  double b = cloud + L * k.b + 1.55 * core + 1.2 * glow * k.b + 0.05;
  return tone(r * inten, gg * inten, b * inten);
}

struct hashSrc {
  std::int64_t slot;
  double jagMain(double y) const { return boltJag(y, slot, 1); }
  double jagBranch(int j, double y) const { return boltJag(y, slot, j + 100); }
};

struct tabSrc {
  const lightningPlan& p;
  double jagMain(double y) const { return boltJagTab(y, p.mainTab, p.slot, 1); }
  double jagBranch(int j, double y) const { return boltJagTab(y, p.branches[j].tab, p.slot, j + 100); }
};

void fillTable(jagTable& tab, std::int64_t slot, std::int64_t seed) {
  double f = 7;
  for (int i = 0; i < kJagOctaves; ++i) {
    std::vector<double> row = boltJagRow(slot, seed, i, f);
    tab.len[i] = static_cast<int>(row.size());
    for (std::size_t k = 0; k < row.size(); ++k) tab.rows[i][k] = row[k];
    f *= 2.03;
  }
}

}  // namespace

std::vector<double> boltJagRow(std::int64_t slot, std::int64_t seed, std::int64_t row, double freq) {
  std::int64_t n = truncToI64(std::ceil(freq)) + 2;
  if (n < 0) n = 0;
  std::vector<double> out(static_cast<std::size_t>(n));
  for (std::int64_t k = 0; k < n; ++k) out[k] = hash2(wrapAddI64(slot, 131 * row), 17 * seed * row + k);
  return out;
}

double boltJag(double y, std::int64_t slot, std::int64_t seed) {
  return jagSum(y, seed, [&](int i, std::int64_t m, std::int64_t) { return hash2(wrapAddI64(slot, 131 * i), m); });
}

double boltJagTab(double y, const jagTable& tab, std::int64_t slot, std::int64_t seed) {
  if (!(y >= 0 && y <= 1)) return boltJag(y, slot, seed);
  return jagSum(y, seed, [&](int i, std::int64_t m, std::int64_t off) {
    std::int64_t idx = m - off;
    if (idx < 0 || idx >= tab.len[i]) return hash2(wrapAddI64(slot, 131 * i), m);  // never for 0..1
    return tab.rows[i][idx];
  });
}

std::int64_t lightningSlot(double t) {
  if (!std::isfinite(t)) return 0;
  return floorToI64(t / kSlotLen);
}

std::shared_ptr<const lightningPlan> buildLightningPlan(std::int64_t slot) {
  auto plan = std::make_shared<lightningPlan>();
  plan->slot = slot;
  fillTable(plan->mainTab, slot, 1);
  slotPlan d;
  decide(slot, d, [&](double y) { return boltJagTab(y, plan->mainTab, slot, 1); });
  plan->on = d.on;
  plan->jitter = d.jitter;
  if (!d.on) {
    plan->mainTab = {};
    return plan;
  }
  plan->strength = d.strength;
  plan->bx = d.bx;
  plan->drift = d.drift;
  plan->floorX = d.floorX;
  plan->branches.resize(static_cast<std::size_t>(d.n));
  for (int j = 0; j < d.n; ++j) {
    lightningBranch& b = plan->branches[j];
    b.vb = d.vb[j];
    b.lb = d.lb[j];
    b.dir = d.dir[j];
    b.startX = d.startX[j];
    fillTable(b.tab, slot, j + 100);
  }
  return plan;
}

rgb fxLightningStrike(double x, double y, double u, double v, double t, rgb c, double inten,
                      const lightningPlan& plan) {
  slotPlan P;
  P.slot = plan.slot;
  P.on = plan.on;
  P.jitter = plan.jitter;
  P.strength = plan.strength;
  P.bx = plan.bx;
  P.drift = plan.drift;
  P.floorX = plan.floorX;
  P.n = static_cast<int>(plan.branches.size() > 4 ? 4 : plan.branches.size());
  for (int j = 0; j < P.n; ++j) {
    P.vb[j] = plan.branches[j].vb;
    P.lb[j] = plan.branches[j].lb;
    P.dir[j] = plan.branches[j].dir;
    P.startX[j] = plan.branches[j].startX;
  }
  return strike(P, tabSrc{plan}, x, y, u, v, t, c, inten);
}

rgb fxLightningStrikeStraight(double x, double y, double u, double v, double t, rgb c, double inten) {
  slotPlan P;
  std::int64_t slot = lightningSlot(t);
  decide(slot, P, [&](double yy) { return boltJag(yy, slot, 1); });
  return strike(P, hashSrc{slot}, x, y, u, v, t, c, inten);
}

}  // namespace lw
