// The simulations' random generator: xorshift64* on one 64-bit state, so a seed replays a run exactly.
#pragma once

#include <cstdint>

namespace lw {

struct physRand {
  std::uint64_t s = 0;

  std::uint64_t next() {
    if (s == 0) s = 0x9e3779b97f4a7c15ULL;
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 0x2545f4914f6cdd1dULL;
  }
  // Uniform in [0, 1).
  double f() { return static_cast<double>(next() >> 11) * 0x1p-53; }
  // Uniform in [a, b).
  double rng(double a, double b) { return a + f() * (b - a); }
};

}  // namespace lw
