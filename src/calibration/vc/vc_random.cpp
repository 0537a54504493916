#include "calibration/vc/vc_random.h"

#include <cmath>

namespace lw {

std::uint64_t vcPCG::Uint64() {
  // state = state * mul + inc, all modulo 2^128.
  constexpr std::uint64_t mulHi = 2549297995355413924ULL;
  constexpr std::uint64_t mulLo = 4865540595714422341ULL;
  constexpr std::uint64_t incHi = 6364136223846793005ULL;
  constexpr std::uint64_t incLo = 1442695040888963407ULL;
  unsigned __int128 prod = static_cast<unsigned __int128>(lo_) * mulLo;
  std::uint64_t lo = static_cast<std::uint64_t>(prod);
  std::uint64_t hi = static_cast<std::uint64_t>(prod >> 64) + hi_ * mulLo + lo_ * mulHi;
  std::uint64_t sum = lo + incLo;
  hi += incHi + (sum < lo ? 1 : 0);
  lo = sum;
  hi_ = hi;
  lo_ = lo;
  // Output permutation: double xorshift multiply of the high half, mixed with the low half.
  constexpr std::uint64_t cheapMul = 0xda942042e4dd58b5ULL;
  hi ^= hi >> 32;
  hi *= cheapMul;
  hi ^= hi >> 48;
  hi *= (lo | 1);
  return hi;
}

std::int64_t vcPCG::IntN(std::int64_t n) {
  if (n <= 0) return 0;
  const std::uint64_t un = static_cast<std::uint64_t>(n);
  // Multiply-shift with rejection of the short first interval (unbiased).
  for (;;) {
    unsigned __int128 m = static_cast<unsigned __int128>(Uint64()) * un;
    std::uint64_t low = static_cast<std::uint64_t>(m);
    if (low < un) {
      const std::uint64_t threshold = (0 - un) % un;
      if (low < threshold) continue;
    }
    return static_cast<std::int64_t>(m >> 64);
  }
}

double vcPCG::Float64() { return static_cast<double>(Uint64() >> 11) * 0x1.0p-53; }

double vcPCG::NormFloat64() {
  if (haveSpare_) {
    haveSpare_ = false;
    return spare_;
  }
  // Marsaglia's polar method: two normals per accepted pair.
  for (;;) {
    const double u = 2 * Float64() - 1;
    const double v = 2 * Float64() - 1;
    const double s = u * u + v * v;
    if (s <= 0 || s >= 1) continue;
    const double k = std::sqrt(-2 * std::log(s) / s);
    spare_ = v * k;
    haveSpare_ = true;
    return u * k;
  }
}

}  // namespace lw
