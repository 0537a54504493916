// Drawing order (walls, floors and ceilings first) and the clip of plan masks to the projector's measured
// lit area, which refuses to act when the measurement plainly no longer fits the project.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "project/project.h"
#include "render/plan_notes.h"

namespace lw {

struct plan;

// 0 for "wall", "floor" and "ceiling" (exact case), 1 for every other class.
int surfaceTier(std::string_view cls);

struct OrderedSurfaces {
  std::vector<Surface> surfaces;
  std::vector<std::int64_t> index;  // each surface's position in the input
};

// Copies in drawing order: stable by tier, project order kept within a tier.
OrderedSurfaces backdropOrderedIndexed(const std::vector<Surface>& surfaces);
std::vector<Surface> backdropOrdered(const std::vector<Surface>& surfaces);

// Zeroes mask pixels whose photo point lies outside the hull, unless that would blank more than 90 % of
// all covered content. Nothing for a hull of fewer than 3 points or when skip is set. Occluders are neither
// counted nor clipped; base is never touched.
void litClipPlans(std::vector<plan>& plans, const std::vector<Point>& hull, std::int64_t W, std::int64_t H, bool skip,
                  PlanNotes* notes = nullptr);

}  // namespace lw
