// The calibration code's seeded pseudo-random generator: a permuted congruential generator with a 128-bit
// state seeded from two 64-bit words and the "double xorshift multiply" output. The same seed always gives
// the same sequence, on every platform and build.
#pragma once

#include <cstdint>

namespace lw {

class vcPCG {
 public:
  vcPCG(std::uint64_t seed1, std::uint64_t seed2) : hi_(seed1), lo_(seed2) {}

  std::uint64_t Uint64();
  // Uniform in [0, n), without modulo bias; 0 when n <= 0.
  std::int64_t IntN(std::int64_t n);
  // Uniform in [0, 1) with 53 random bits.
  double Float64();
  // Standard normal (mean 0, variance 1).
  double NormFloat64();

 private:
  std::uint64_t hi_, lo_;
  bool haveSpare_ = false;
  double spare_ = 0;
};

}  // namespace lw
