#include "effects/core/fx_perim.h"

namespace lw {

fxPerim perimPos(double u, double v, double aspect) {
  if (!(aspect >= 0.2)) aspect = 1;
  double top = v, right = (1 - u) * aspect, bottom = 1 - v, left = u * aspect;
  double per = 2 * (aspect + 1);
  fxPerim p{top, u * aspect};
  if (right < p.d) p = {right, aspect + v};
  if (bottom < p.d) p = {bottom, aspect + 1 + (1 - u) * aspect};
  if (left < p.d) p = {left, 2 * aspect + 1 + (1 - v)};
  p.pos /= per;
  return p;
}

}  // namespace lw
