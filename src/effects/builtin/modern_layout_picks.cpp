#include "effects/builtin/modern_layout_picks.h"

namespace lw {
namespace {

bool kindIn(const fxOutline& o, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (o.Kind == w) return true;
  }
  return false;
}

modernPick centre(const fxOutline& o) { return {true, (o.X0 + o.X1) / 2, (o.V0 + o.V1) / 2}; }

}  // namespace

modernPick modernFindOutline(std::span<const fxOutline> layout, std::initializer_list<std::string_view> words) {
  for (const fxOutline& o : layout) {
    if (kindIn(o, words)) return centre(o);
  }
  return {};
}

modernPick modernChooseOutline(std::span<const fxOutline> layout, std::initializer_list<std::string_view> words) {
  if (layout.empty()) return {};
  modernPick p = modernFindOutline(layout, words);
  return p.ok ? p : centre(layout.front());
}

modernLayoutPicks prepareModernLayoutPicks(std::span<const fxOutline> layout) {
  modernLayoutPicks p;
  p.windowOrDoor = modernChooseOutline(layout, {"window", "door"});
  p.doorOrWindow = modernChooseOutline(layout, {"door", "window"});
  p.vesselStorageSeat = modernChooseOutline(layout, {"vessel", "storage", "seat"});
  p.lampOrScreen = modernFindOutline(layout, {"lamp", "screen"});
  return p;
}

}  // namespace lw
