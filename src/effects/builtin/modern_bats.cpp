#include "effects/builtin/modern_bats.h"

#include <algorithm>
#include <cmath>

#include "effects/builtin/modern_shade.h"

namespace lw {
namespace {

modernBatState batAt(int i, double t) {
  double c = 0.5 + 0.5 * hash2(i, 5);
  modernBatState b;
  b.bx = std::fmod(3 * hash2(i, 1) + t * (0.07 + 0.09 * c), 1.5) - 0.25;
  b.by = 0.2 + 0.55 * hash2(i, 2) + 0.06 * fsin(1.4 * t + 2.3 * i);
  b.s = 0.045 + 0.05 * c;
  b.flap = fsin((i + 9) * t + i);
  return b;
}

rgb shade(const std::array<modernBatState, 7>& bats, double u, double v, rgb c1, double inten, double aspect) {
  double cover = 0;
  for (const modernBatState& b : bats) {
    double x = (u - b.bx) * aspect / b.s, y = (v - b.by) / b.s;
    if (x > 2.6 || x < -2.6 || y > 1.4 || y < -1.2) continue;
    double a = std::fabs(x);
    double g = smooth(0, 2.4, a);
    double m = -0.35 * b.flap * a * 0.9 + 0.15 * a * a - 0.1;
    double et = m - 0.1 * (1 - g);
    double eb = m + 0.55 * (1 - g) + 0.12 * fsin(9 * a) * smooth(0.8, 2.2, a);
    double wing = smooth(2.3, 2.0, a) * smooth(et - 0.03, et + 0.03, y) * smooth(eb + 0.03, eb - 0.03, y);
    double body = smooth(0.35, 0.2, fhypot(1.5 * x, y + 0.05));
    double ears = smooth(0.12, 0.05, fhypot(a - 0.16, y + 0.45));
    cover = std::max(cover, std::max(wing, std::max(body, ears)));
  }
  double bright = (fexp(-8 * fhypot((u - 0.78) * aspect, v - 0.28)) + 0.35 * (0.15 + 0.85 * pow16(1 - v))) *
                  (1 - cover);
  return tone(c1.r * bright * inten, 0.9 * c1.g * bright * inten, 0.8 * c1.b * bright * inten + 0.01 * (1 - cover));
}

}  // namespace

std::optional<modernBatsFrame> prepareModernBats(double t) {
  if (!std::isfinite(t)) return std::nullopt;
  modernBatsFrame f;
  f.t = t;
  for (int i = 0; i < 7; ++i) f.bats[i] = batAt(i, t);
  return f;
}

fxClaim sampleModernBats(const modernBatsFrame* frame, double u, double v, double t, rgb c1, rgb, double inten,
                         double aspect) {
  if (!frame || frame->t != t) return {};
  return {shade(frame->bats, u, v, c1, inten, aspect), true};
}

rgb modernBatsDirect(double u, double v, double t, rgb c1, double inten, double aspect) {
  std::array<modernBatState, 7> bats{};
  for (int i = 0; i < 7; ++i) bats[i] = batAt(i, t);
  return shade(bats, u, v, c1, inten, aspect);
}

}  // namespace lw
