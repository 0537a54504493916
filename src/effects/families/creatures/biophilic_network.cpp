#include "effects/families/creatures/biophilic_network.h"

#include <cmath>
#include <map>

namespace lw {

BiophilicFloraNetwork NewBiophilicFloraNetwork(double x, double y) {
  BiophilicFloraNetwork n;
  auto root = std::make_shared<GrowthNode>();
  root->X = x;
  root->Y = y;
  root->Radius = 0.008;
  n.Nodes.push_back(std::move(root));
  return n;
}

void BiophilicFloraNetwork::PopulateAttractorsFromEdges(std::span<const SubpixelEdgePoint> points, int maximum) {
  Attractors.clear();
  const std::size_t count = points.size();
  std::size_t stride = 1;
  if (maximum > 0 && static_cast<std::size_t>(maximum) < count) stride = count / static_cast<std::size_t>(maximum);
  for (std::size_t i = 0; i < count; i += stride) Attractors.push_back({points[i].X, points[i].Y});
}

int BiophilicFloraNetwork::GrowStep() {
  if (Attractors.empty()) return 0;
  struct Pull {
    double dx = 0, dy = 0;
    int count = 0;
  };
  std::map<int, Pull> pulls;  // ascending node id
  std::vector<Pt2> kept;
  kept.reserve(Attractors.size());
  for (const Pt2& a : Attractors) {
    double best = MaxDistance;
    const GrowthNode* nearest = nullptr;
    for (const auto& node : Nodes) {
      const double d = std::sqrt((a.X - node->X) * (a.X - node->X) + (a.Y - node->Y) * (a.Y - node->Y));
      if (d < best) {
        best = d;
        nearest = node.get();
      }
    }
    if (!nearest) {
      kept.push_back(a);
      continue;
    }
    if (best <= MinDistance) continue;  // reached: consumed
    Pull& p = pulls[nearest->ID];
    p.dx += (a.X - nearest->X) / best;
    p.dy += (a.Y - nearest->Y) / best;
    ++p.count;
    kept.push_back(a);
  }
  Attractors = std::move(kept);
  int added = 0;
  for (const auto& [id, p] : pulls) {
    if (p.count <= 0) continue;
    const double mx = p.dx / p.count, my = p.dy / p.count;
    const double len = std::sqrt(mx * mx + my * my);
    if (len < 0.00001) continue;  // opposite pulls cancel
    GrowthNode& parent = *Nodes[static_cast<std::size_t>(id)];
    auto child = std::make_shared<GrowthNode>();
    child->ID = static_cast<int>(Nodes.size());
    child->ParentID = id;
    child->X = parent.X + mx / len * GrowthStep;
    child->Y = parent.Y + my / len * GrowthStep;
    child->Radius = parent.Radius * 0.95;
    parent.Children.push_back(child->ID);
    Nodes.push_back(std::move(child));
    ++added;
  }
  return added;
}

}  // namespace lw
