#include "effects/families/creatures/airflow_grid.h"

#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"
#include "project/depth_map.h"

namespace lw {

AirflowGrid NewAirflowGrid(int w, int h) {
  AirflowGrid g;
  g.W = std::max(w, 4);
  g.H = std::max(h, 4);
  const auto n = static_cast<std::size_t>(g.W) * static_cast<std::size_t>(g.H);
  g.U.assign(n, 0);
  g.V.assign(n, 0);
  g.U0.assign(n, 0);
  g.V0.assign(n, 0);
  g.Density.assign(n, 0);
  g.Density0.assign(n, 0);
  g.Solid.assign(n, 0);
  return g;
}

void AirflowGrid::Step(float dt) {
  if (!(dt > 0)) return;
  advectVelocity(dt);
  project();
  advectDensity(dt);
  for (std::size_t c = 0; c < Solid.size(); ++c) {
    if (Solid[c]) U[c] = V[c] = Density[c] = 0;
  }
}

namespace {

// The traced-back position, kept half a cell inside the grid.
float clampTrace(float p, int size) {
  const float hi = static_cast<float>(size) - 1.5f;
  if (p < 0.5f) return 0.5f;
  if (p > hi) return hi;
  return p;
}

}  // namespace

float AirflowGrid::sampleBilinear(const std::vector<float>& f, float px, float py) const {
  const int gx = static_cast<int>(std::clamp<std::int64_t>(truncToI64(px), 0, W - 2));
  const int gy = static_cast<int>(std::clamp<std::int64_t>(truncToI64(py), 0, H - 2));
  const float fx = px - static_cast<float>(gx), fy = py - static_cast<float>(gy);
  const float a = f[idx(gx, gy)], b = f[idx(gx + 1, gy)];
  const float c = f[idx(gx, gy + 1)], d = f[idx(gx + 1, gy + 1)];
  return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

void AirflowGrid::advectVelocity(float dt) {
  U0 = U;
  V0 = V;
  const float sx = static_cast<float>(W) * dt, sy = static_cast<float>(H) * dt;
  for (int y = 1; y <= H - 2; ++y) {
    for (int x = 1; x <= W - 2; ++x) {
      const std::size_t c = idx(x, y);
      if (Solid[c]) continue;
      const float px = clampTrace(static_cast<float>(x) - sx * U0[c], W);
      const float py = clampTrace(static_cast<float>(y) - sy * V0[c], H);
      U[c] = sampleBilinear(U0, px, py);
      V[c] = sampleBilinear(V0, px, py);
    }
  }
}

void AirflowGrid::project() {
  const std::size_t n = U.size();
  std::vector<float> div(n, 0), p(n, 0);
  const auto w = static_cast<std::size_t>(W);
  const float fw = static_cast<float>(W), fh = static_cast<float>(H);
  for (int y = 1; y <= H - 2; ++y) {
    for (int x = 1; x <= W - 2; ++x) {
      const std::size_t c = idx(x, y);
      if (Solid[c]) continue;
      div[c] = -0.5f * (U[c + 1] - U[c - 1] + V[c + w] - V[c - w]) / fw;
    }
  }
  for (int sweep = 0; sweep < 10; ++sweep) {
    for (int y = 1; y <= H - 2; ++y) {
      for (int x = 1; x <= W - 2; ++x) {
        const std::size_t c = idx(x, y);
        if (Solid[c]) continue;
        p[c] = (div[c] + p[c - 1] + p[c + 1] + p[c - w] + p[c + w]) * 0.25f;
      }
    }
  }
  for (int y = 1; y <= H - 2; ++y) {
    for (int x = 1; x <= W - 2; ++x) {
      const std::size_t c = idx(x, y);
      if (Solid[c]) continue;
      U[c] = U[c] - 0.5f * fw * (p[c + 1] - p[c - 1]);
      V[c] = V[c] - 0.5f * fh * (p[c + w] - p[c - w]);
    }
  }
}

void AirflowGrid::advectDensity(float dt) {
  Density0 = Density;
  const float sx = static_cast<float>(W) * dt, sy = static_cast<float>(H) * dt;
  for (int y = 1; y <= H - 2; ++y) {
    for (int x = 1; x <= W - 2; ++x) {
      const std::size_t c = idx(x, y);
      if (Solid[c]) continue;
      const float px = clampTrace(static_cast<float>(x) - sx * U[c], W);
      const float py = clampTrace(static_cast<float>(y) - sy * V[c], H);
      Density[c] = sampleBilinear(Density0, px, py);
    }
  }
}

void AirflowGrid::LoadObstaclesFromDepth(const depthMap* d, float maxDepth) {
  if (!d || d->W < 1 || d->H < 1 || d->V.size() != static_cast<std::size_t>(d->W) * static_cast<std::size_t>(d->H)) {
    return;
  }
  for (int y = 0; y < H; ++y) {
    const int dy = static_cast<int>(std::min<std::int64_t>(
        truncToI64(static_cast<float>(y) / static_cast<float>(H) * static_cast<float>(d->H)), d->H - 1));
    for (int x = 0; x < W; ++x) {
      const int dx = static_cast<int>(std::min<std::int64_t>(
          truncToI64(static_cast<float>(x) / static_cast<float>(W) * static_cast<float>(d->W)), d->W - 1));
      const float v = d->V[static_cast<std::size_t>(dy) * static_cast<std::size_t>(d->W) + static_cast<std::size_t>(dx)];
      const std::size_t c = idx(x, y);
      const bool solid = std::isfinite(v) && v > 0.05f && v < maxDepth;
      Solid[c] = solid ? 1 : 0;
      if (solid) U[c] = V[c] = Density[c] = 0;
    }
  }
}

void AirflowGrid::AddWindForce(int x, int y, float du, float dv, float dd) {
  if (x < 0 || y < 0 || x >= W || y >= H) return;
  const std::size_t c = idx(x, y);
  if (Solid[c]) return;
  U[c] += du;
  V[c] += dv;
  Density[c] += dd;
}

}  // namespace lw
