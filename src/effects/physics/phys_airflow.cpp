#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"
#include "effects/physics/phys_air_growth.h"
#include "effects/physics/phys_engine.h"

namespace lw {

void physAirflow::reset(physEngine& e) {
  af = NewAirflowGrid(e.g->w, e.g->h);
  if (e.g->w == af.W && e.g->h == af.H && e.g->solid.size() == af.Solid.size()) {
    for (std::size_t c = 0; c < af.Solid.size(); ++c) af.Solid[c] = e.g->solid[c] ? 1 : 0;
  }
  t = 0;
  puff = 0;
}

void physAirflow::step(physEngine& e, double dt) {
  const double amount = e.cfg.amount, wind = e.cfg.wind;
  const int w = af.W, h = af.H;
  t += dt;
  // Sources along the third row from the bottom.
  const int sy = h - 3;
  double drift = 0.7 * (0.6 + 0.8 * std::fabs(wind));
  if (wind < 0) drift = -drift;
  for (int x = 2; x < w - 2; x += 7) {
    const std::size_t c = af.idx(x, sy);
    if (af.Solid[c]) continue;
    af.V[c] = static_cast<float>(-1.6 - 0.5 * amount);
    af.U[c] = static_cast<float>(drift);
    af.Density[c] += static_cast<float>(0.12 * amount + 0.06);
  }
  // Puffs at random source-row columns.
  puff += dt * amount;
  while (puff >= 0.8) {
    puff -= 0.8;
    std::size_t c = 0;
    for (int draw = 0; draw < 7; ++draw) {
      const int col = 2 + static_cast<int>(truncToI64(e.rnd.f() * (w - 4)));
      c = af.idx(col, sy);
      if (!af.Solid[c]) break;
    }
    if (af.Solid[c]) continue;
    af.V[c] = -3.2f;
    af.Density[c] += 2.5f;
  }
  // Fading.
  const auto fade = static_cast<float>(1 - 0.3 * dt);
  for (float& d : af.Density) d *= fade;
  af.Step(static_cast<float>(std::min(dt, 0.05)));
  // Rising: from top to bottom, each free cell hands part of its density to the free cell above.
  const auto f = static_cast<float>(std::min(30 * dt, 0.5));
  for (int y = 1; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t c = af.idx(x, y), up = af.idx(x, y - 1);
      if (af.Solid[c] || af.Solid[up]) continue;
      const float m = f * af.Density[c];
      af.Density[c] -= m;
      af.Density[up] += 0.985f * m;
    }
  }
  // Swaying sideways, from a copy so that the sway does not cascade within a step. A share below zero
  // moves nothing: the sway never takes density from a neighbour.
  const double g = std::min(4 * dt, 0.3);
  af.Density0 = af.Density;
  for (int y = 1; y < h - 1; ++y) {
    const double s = std::sin(0.9 * t + 0.22 * y) * 1.7 * 0.3;
    const auto left = static_cast<float>(g * std::max(0.0, 0.5 - s));
    const auto right = static_cast<float>(g * std::max(0.0, 0.5 + s));
    for (int x = 1; x < w - 1; ++x) {
      const std::size_t c = af.idx(x, y);
      const float d0 = af.Density0[c];
      if (af.Solid[c] || !(d0 >= 0.005f)) continue;
      if (!af.Solid[c - 1]) {
        const float m = d0 * left;
        af.Density[c] -= m;
        af.Density[c - 1] += 0.9f * m;
      }
      if (!af.Solid[c + 1]) {
        const float m = d0 * right;
        af.Density[c] -= m;
        af.Density[c + 1] += 0.9f * m;
      }
    }
  }
}

void physAirflow::shade(physEngine& e) {
  rgb col{0.45f, 0.75f, 0.95f};
  if (e.cfg.tint) col = e.cfg.c1;
  for (int y = 0; y < af.H; ++y) {
    for (int x = 0; x < af.W; ++x) {
      const float d = af.Density[af.idx(x, y)];
      if (!(d >= 0.03f)) continue;
      e.disc(x + 0.5, y + 0.5, 1.9, col.r, col.g, col.b, std::min(0.13f * d, 0.42f), true);
    }
  }
}

}  // namespace lw
