#include "effects/families/room_engines/room_context_sig.h"

#include "base/fnv1a.h"

namespace lw {

std::uint64_t carbonContextSig(std::span<const fxOutline> layout) {
  Fnv1a64 h;
  h.u64(layout.size());
  for (const fxOutline& o : layout) {
    h.bytes(o.Kind);
    h.byte(0);
    for (double v : {o.X0, o.V0, o.X1, o.V1}) h.f64(v);
    h.u64(o.Contour.size());
    for (const auto& p : o.Contour) {
      h.f64(p[0]);
      h.f64(p[1]);
    }
  }
  return h.sum;
}

}  // namespace lw
