// Float-to-integer conversion without undefined behaviour. A plain static_cast of a NaN or of a value
// outside the target's range is undefined in C++ (and fails UBSan); every such conversion in the program
// goes through these helpers instead.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace lw {

// Truncates toward zero. NaN gives 0; values beyond the int64 range saturate at its ends.
inline std::int64_t truncToI64(double x) {
  if (std::isnan(x)) return 0;
  // 2^63 is exactly representable; every double below it (and >= -2^63) converts safely.
  if (x >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (x < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

// Rounds down first, then converts as truncToI64 does.
inline std::int64_t floorToI64(double x) { return truncToI64(std::floor(x)); }

// Wrapping integer addition (two's complement), for lattice coordinates that may sit at the int64 ends.
inline std::int64_t wrapAddI64(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

// Wrapping integer multiplication (two's complement), for the same lattice coordinates.
inline std::int64_t wrapMulI64(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

}  // namespace lw
