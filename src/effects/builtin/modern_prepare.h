// The modern library's per-surface preparation: what its effects would otherwise recompute at every pixel
// of a surface (the lightning strike of the current slot, the bats' flight, the Voronoi tiles, the layout
// outlines the effects sit on, the heavy effects' per-frame invariants), made once per surface and frame
// before the rows fan out.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "effects/builtin/modern_bats.h"
#include "effects/builtin/modern_cells.h"
#include "effects/builtin/modern_hoist.h"
#include "effects/builtin/modern_layout_picks.h"
#include "effects/builtin/modern_lightning.h"
#include "effects/core/fx_ctx.h"

namespace lw {

// Owns what the prepared context fields point to; keep it alive while the surface's rows are painted.
struct modernSurfacePrep {
  std::shared_ptr<const lightningPlan> lightning;
  std::optional<modernBatsFrame> bats;
  std::shared_ptr<const modernCellFrame> cells;
  modernLayoutPicks picks;
  std::shared_ptr<const modernHoistFrame> hoist;
};

// Prepares the modern fields of ctx for the surface's resolved effect id, its effect time (scene time times
// speed), scale, aspect and the frame's wall-clock time; ctx.Layout must already be set. Fields the id does
// not use stay as they were.
void modernPrepareSurface(std::string_view id, double t, double scale, double aspect, fxClock now, fxCtx& ctx,
                          modernSurfacePrep& prep);

}  // namespace lw
