// Readers of the projector's lit area (the part of the camera photo the projector can light, measured by
// the reach check and stored with the project): the hull bound to the camera in use, the outside-lit
// flags of the outlines, clipping a depth grid, and adding the lit area as a wall surface.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "project/lit_hull.h"  // litFullyOutside
#include "project/project.h"

namespace lw {

// The stored hull when it belongs to the camera in use: by device identity (aliases followed) when both
// sides know one, else by camera name and, when both are known, resolution. A lit area of unknown origin
// binds to no camera.
std::optional<std::vector<Point>> litHullBound(const Project* p, const std::string& cam, const std::string& camID,
                                               const std::map<std::string, std::string>& aliases, int w, int h);

// Whether the outline's vertex mean lies outside the hull; false when either has fewer than 3 points.
bool litCentroidOutside(std::span<const Point> hull, std::span<const Point> poly);

// Marks each outline whose centre lies outside the usable lit area (occluders and outlines of fewer than
// 3 points never); clears every flag without one. Returns how many are marked. Caller holds the player's
// mutex for the live project.
int applyLitFlags(Project& p);

// Zeroes the positive cells of a w x h grid whose centre lies outside the hull; the number zeroed. A grid
// of another size or a hull of fewer than 3 points changes nothing.
int litClipDepthGrid(std::span<float> grid, int w, int h, std::span<const Point> hull);

// Appends the bright four-sided area found in the photo as the wall surface "sf<count + 1>" (the lowest
// free "sf<n>" when that id is taken) and lets every scene play "m-spectral" on it. Returns the new id.
std::string addLitSurface(Project& p, const std::array<Point, 4>& corners);

}  // namespace lw
