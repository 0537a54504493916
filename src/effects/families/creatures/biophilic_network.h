// A branching plant grown by space colonisation: each attractor pulls the node nearest to it, every pulled
// node grows one new node per step towards the mean of its pulls, and attractors a branch reaches are
// consumed. Positions are normalised 0..1 across the owner's grid.
#pragma once

#include <memory>
#include <span>
#include <vector>

namespace lw {

struct GrowthNode {
  int ID = 0;
  int ParentID = -1;  // -1 for the root
  double X = 0, Y = 0;
  double Radius = 0;
  double Age = 0;
  double Energy = 1;
  std::vector<int> Children;
};

struct Pt2 {
  double X = 0, Y = 0;
};

// An outline edge point; only its position is used here.
struct SubpixelEdgePoint {
  double X = 0, Y = 0;
};

struct BiophilicFloraNetwork {
  std::vector<std::shared_ptr<GrowthNode>> Nodes;  // indexed by ID, only appended
  std::vector<Pt2> Attractors;                     // the live attractors, in placing order
  double MaxDistance = 0.25;  // an attractor pulls only nodes strictly closer than this
  double MinDistance = 0.015;  // an attractor whose nearest node is this close is consumed
  double GrowthStep = 0.012;

  // Replaces the attractors with every point, or every (count / maximum)-th one when there are more than
  // maximum (a maximum of 0 keeps all).
  void PopulateAttractorsFromEdges(std::span<const SubpixelEdgePoint> points, int maximum);
  // One growth step; the number of nodes added.
  int GrowStep();
};

// A network with its root at (x, y).
BiophilicFloraNetwork NewBiophilicFloraNetwork(double x, double y);

}  // namespace lw
