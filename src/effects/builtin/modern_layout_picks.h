// The room outlines a few modern effects place themselves on: the stained glass and the ghost pop look for a
// window or a door, the pumpkins for a vessel, a storage piece or a seat, the fireflies for a lamp or a
// screen. Which outline each one takes depends on the surface's layout alone, so it is chosen once per
// surface and frame; the per-pixel code reads the chosen centres and compares no kind text.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "effects/core/fx_ctx.h"

namespace lw {

// One chosen outline: its centre in the surface's u, v.
struct modernPick {
  bool ok = false;
  double mx = 0, mv = 0;
};

struct modernLayoutPicks {
  modernPick windowOrDoor;        // first "window" or "door", else the first outline
  modernPick doorOrWindow;        // first "door" or "window", else the first outline
  modernPick vesselStorageSeat;   // first "vessel", "storage" or "seat", else the first outline
  modernPick lampOrScreen;        // first "lamp" or "screen"; none without one
};

// The first outline whose kind is one of the words, else the first outline; none for an empty layout.
modernPick modernChooseOutline(std::span<const fxOutline> layout, std::initializer_list<std::string_view> words);
// The first outline whose kind is one of the words; none without one.
modernPick modernFindOutline(std::span<const fxOutline> layout, std::initializer_list<std::string_view> words);

modernLayoutPicks prepareModernLayoutPicks(std::span<const fxOutline> layout);

// The picks for a pixel: the context's prepared ones, else chosen from its layout (an empty layout costs
// nothing; a caller that sets a layout prepares the picks).
inline const modernLayoutPicks& modernPicksOf(const fxCtx& ctx, modernLayoutPicks& scratch) {
  if (ctx.ModernLayout) return *ctx.ModernLayout;
  if (!ctx.Layout.empty()) scratch = prepareModernLayoutPicks(ctx.Layout);
  return scratch;
}

}  // namespace lw
