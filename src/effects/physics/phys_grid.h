// The collision grid a simulation runs on: a coarse raster of the part of the projector image it covers,
// with the room's mapped objects as solid obstacles (or open-topped containers), a closed border open at
// the top, and everything outside the simulation's own surface or the lit area solid. Built once and
// read-only afterwards; per-cell lists are row by row from the top, index y * w + x.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "project/project.h"

namespace lw {

// Role bits of an object reading.
inline constexpr std::uint8_t kRoleLedge = 1, kRoleContainer = 2, kRoleHanging = 4, kRoleLight = 8;

// One collision outline: a mapped surface as the simulations see it. Points are normalised 0..1.
struct physOutline {
  std::string id;
  std::vector<Point> poly;
  std::vector<MaskRing> rings;
  std::string cls;
  std::string mat;          // material word of the surface's reading, empty when none
  std::uint8_t roles = 0;   // kRole* bits of that reading
  std::string label;
  std::string shape3;
  std::optional<DepthStats> depth;
};

struct physObj {
  std::string id;
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive cell box
  double cx = 0, cy = 0;                  // centroid in cells
  int cells = 0;
  std::vector<int> top;  // per column x0..x1: first covered row from the top, -1 where none
  std::string mat;
  std::uint8_t roles = 0;
};

// The room's surface-direction classes: fill one class per cell, and say whether a class lets things rest
// on a cell. Empty functions: no mask.
struct physSurfMask {
  std::function<std::vector<std::uint8_t>(int w, int h, double dx0, double dy0, double dx1, double dy1)> classify;
  std::function<bool(std::uint8_t cls)> allowsRest;
};

struct physDist {
  double d = 0, gx = 0, gy = 0;
};

struct physSpawn {
  double y = 0;
  bool ok = false;
};

struct physGrid {
  int w = 0, h = 0;
  double dx0 = 0, dy0 = 0, dx1 = 1, dy1 = 1;
  std::vector<std::uint8_t> solid;
  std::vector<std::uint16_t> obj;  // outline index + 1, 0 for none
  std::vector<physObj> objs;       // one per outline, in outline order
  std::vector<float> sdf;          // distance in cells to the nearest solid cell
  int open = 0;
  std::vector<std::int32_t> ledges;  // open cells resting on a solid cell
  std::vector<int> streams;          // pour columns
  std::vector<physOutline> src;
  std::vector<Point> own;
  std::string ownID;
  std::vector<int> topInlet;      // per column; empty when neither lit nor own polygon was given
  std::vector<std::uint8_t> surf;  // surface-direction class per cell; empty without a mask
  std::function<bool(std::uint8_t)> surfRests;

  void finish();
  std::vector<int> bigObjects(int limit) const;
  void buildSDF();
  bool solidAt(int x, int y) const;
  bool solidF(double x, double y) const;
  int objAt(int x, int y) const;
  double bil(std::span<const double> v, double x, double y) const;
  physDist dist(double x, double y) const;
  physSpawn topSpawn(double x, double y, double offset) const;
};

// Builds the grid. n: cells along the longer side; boxes: objects are open-topped containers; own: the
// simulation's own polygon (may be empty); aspect: image width / height; (x0, y0, x1, y1): the image
// region; ownID: the surface whose outline is not an obstacle; lit: the projector's lit polygon (may be
// empty); mask: the surface-direction classes (may be null).
physGrid physBuildGrid(std::span<const physOutline> outlines, int n, bool boxes, std::span<const Point> own,
                       double aspect, double x0, double y0, double x1, double y1, const std::string& ownID,
                       std::span<const Point> lit, const physSurfMask* mask = nullptr);

// (min x, min y, max x, max y) of the points, folded from (1, 1, 0, 0); the unit square when either side
// is below 0.001.
struct physBox {
  double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};
physBox physPolyBox(std::span<const Point> pts);

// The polygon of the project's single visible, unmuted, non-occluding "wall"; nothing when there are none
// or several.
std::optional<std::vector<Point>> physMainWall(const Project* p);

// The surface's outline points: Poly, or Quad when Poly has fewer than 3 points.
std::vector<Point> physSurfacePoly(const Surface& s);

inline float physMinF(float a, float b) { return a < b ? a : b; }
inline int physAbsI(int a) { return a < 0 ? -a : a; }

}  // namespace lw
