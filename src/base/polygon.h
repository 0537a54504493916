// Small operations on outline polygons in surface coordinates normalised to 0..1: rotate, move, find the
// middle, and copy a shape into another outline's bounding box. Every operation that returns a polygon
// returns a new list of the same length and order; inputs are never changed.
#pragma once

#include <span>
#include <vector>

#include "base/point.h"

namespace lw {

using Polygon = std::vector<Pt>;

// x limited to 0..1; a NaN passes through unchanged.
double clampf64(double x);

// Each vertex turned by angle radians about (cx, cy), clamped to 0..1. A positive angle turns from +x
// towards +y (clockwise on screen, where y grows downwards).
Polygon rotPoly(std::span<const Pt> poly, double angle, double cx, double cy);

// The mean of the vertices (not the area centroid); (0, 0) for an empty polygon.
Pt polyCentroid(std::span<const Pt> poly);
// The same with a flag: (0, 0, false) for an empty polygon.
PtOk polyCentroid2(std::span<const Pt> poly);

// Each vertex moved by (dx, dy), clamped to 0..1.
Polygon translatePoly(std::span<const Pt> poly, double dx, double dy);

// The polygon rescaled into its own bounding box (a flat axis becomes 0 everywhere); empty for an empty
// polygon.
Polygon normShape(std::span<const Pt> poly);

// Even-odd rule over the closed polygon: counts the edges (point i to the previous point) whose ends lie on
// both sides of y and whose x at height y is right of x. Fewer than three points contain nothing.
bool pointInPolyN(std::span<const Pt> poly, double x, double y);

// The area enclosed, never negative: half the absolute shoelace sum over the closed polygon; 0 when empty.
double polyArea(std::span<const Pt> poly);

// 1 when the point counts differ, else the largest distance between corresponding points.
double polyMoved(std::span<const Pt> a, std::span<const Pt> b);

// Whether two non-adjacent edges cross properly (touching or collinear contact does not count); false for
// three points or fewer.
bool polySelfIntersects(std::span<const Pt> poly);

// A normalised shape stretched over the target's bounding box, clamped to 0..1; empty when either is
// empty.
Polygon fitShape(std::span<const Pt> shape, std::span<const Pt> target);

}  // namespace lw
