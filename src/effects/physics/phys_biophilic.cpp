#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"
#include "effects/physics/phys_air_growth.h"
#include "effects/physics/phys_engine.h"

namespace lw {

std::vector<SubpixelEdgePoint> physSolidEdgePoints(const physGrid& g) {
  std::vector<SubpixelEdgePoint> pts;
  if (g.solid.size() != static_cast<std::size_t>(g.w) * static_cast<std::size_t>(g.h)) return pts;
  auto solid = [&](int x, int y) { return g.solid[static_cast<std::size_t>(y * g.w + x)] != 0; };
  for (int y = 1; y < g.h - 1; ++y) {
    for (int x = 1; x < g.w - 1; ++x) {
      if (!solid(x, y)) continue;
      if (solid(x - 1, y) && solid(x + 1, y) && solid(x, y - 1) && solid(x, y + 1)) continue;
      pts.push_back({static_cast<double>(x) / g.w, static_cast<double>(y) / g.h});
    }
  }
  return pts;
}

void physBiophilic::reset(physEngine& e) {
  net = NewBiophilicFloraNetwork(0.5, 0.97);
  t = 0;
  acc = 0;
  blooms.clear();
  const std::vector<SubpixelEdgePoint> edges = physSolidEdgePoints(*e.g);
  net.PopulateAttractorsFromEdges(edges, kBiophilicAttractors);
}

void physBiophilic::step(physEngine& e, double dt) {
  t += dt;
  if (net.Nodes.size() >= kBiophilicNodeLimit) return;
  acc += 25 * dt * std::max(0.3, e.cfg.amount);
  const std::int64_t n = truncToI64(acc);
  if (n <= 0) return;
  acc -= static_cast<double>(n);
  for (std::int64_t i = 0; i < std::min<std::int64_t>(n, 12); ++i) {
    if (net.Nodes.size() >= kBiophilicNodeLimit || net.GrowStep() == 0) break;
  }
  if (blooms.size() < 24 && net.Nodes.size() > 8) {
    for (const auto& node : net.Nodes) {
      if (node->ParentID < 0 || !node->Children.empty() || !(node->Radius < 0.006)) continue;
      blooms.push_back({e.g->w * node->X, e.g->h * node->Y});
      if (blooms.size() >= 24) break;
    }
  }
}

void physBiophilic::shade(physEngine& e) {
  rgb branch{0.14f, 0.4f, 0.13f}, tip{0.35f, 0.7f, 0.25f}, bloom{1.1f, 0.7f, 0.85f};
  if (e.cfg.tint) {
    branch = e.cfg.c2;
    tip = bloom = e.cfg.c1;
  }
  const double w = e.g->w, h = e.g->h;
  const auto count = static_cast<int>(net.Nodes.size());
  for (const auto& node : net.Nodes) {
    if (node->ParentID < 0 || node->ParentID >= count) continue;
    const GrowthNode& p = *net.Nodes[static_cast<std::size_t>(node->ParentID)];
    const auto a = static_cast<float>(0.28 + 0.3 * std::min(1.0, node->Radius / 0.008));
    e.streak(p.X * w, p.Y * h, node->X * w, node->Y * h, branch.r, branch.g, branch.b, a);
  }
  for (const auto& node : net.Nodes) {
    if (node->ParentID < 0 || !node->Children.empty()) continue;
    e.glow(node->X * w, node->Y * h, 0.7, tip.r, tip.g, tip.b, 0.22f);
  }
  for (std::size_t k = 0; k < blooms.size(); ++k) {
    const double m = 0.75 + 0.25 * std::sin(1.2 * t + 1.7 * static_cast<double>(k));
    const Bloom& b = blooms[k];
    e.glow(b.x, b.y, 1.8, bloom.r, bloom.g, bloom.b, static_cast<float>(0.25 * m));
    e.disc(b.x, b.y, 0.6, bloom.r, bloom.g, bloom.b, static_cast<float>(0.7 * m), true);
  }
}

void physRegisterAirAndGrowth(physRegistry& reg) {
  physRegisterSimType(reg, "physAirflow", [](std::string_view) { return std::make_unique<physAirflow>(); });
  physRegisterSimType(reg, "physBiophilic", [](std::string_view) { return std::make_unique<physBiophilic>(); });
}

}  // namespace lw
