// How a simulation sees the room: the collision outlines of a frame's surfaces and the signatures that
// tell a simulation its room changed (outlines, polygons, the scene's aspect).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "effects/physics/phys_grid.h"
#include "project/project.h"

namespace lw {

// Role bits from the role words of the surface's object reading ("ledge" 1, "container" 2, "hanging" 4,
// "light" 8); 0 without a reading.
std::uint8_t readRoleBits(const Surface& s);

// One outline per surface, in order, that is visible, is not a backdrop ("wall", "floor", "ceiling"), has a
// polygon of at least 3 points (Poly, else Quad) and is not wholly outside the lit hull. Null entries are
// skipped.
std::vector<physOutline> physOutlinesOf(std::span<const Surface* const> surfaces, std::span<const Point> hull);

inline constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;  // the 64-bit FNV offset basis
inline constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

// Folds the points' x then y bit patterns into h, FNV style.
std::uint64_t physPolySig(std::uint64_t h, std::span<const Point> pts);
// The signature of an outline list and the scene aspect.
std::uint64_t physOutlineSig(std::span<const physOutline> outlines, double aspect);
// Width over height of the picture the simulations run in: the project's scene size, else 16/9.
double physSceneAspect(const Project* p);

}  // namespace lw
