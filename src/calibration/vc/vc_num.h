// Small numeric helpers shared by the calibration code: checked float-to-integer conversion, rounding half
// away from zero, and the index check whose failure is a programming error.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace lw {

// The whole part (toward zero) of v as a signed 64-bit integer: NaN gives 0, values beyond the range
// saturate. Never undefined behaviour, whatever v is.
inline std::int64_t vcTruncInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// v rounded to the nearest integer, halves away from zero, with the same saturation as vcTruncInt.
inline std::int64_t vcRoundInt(double v) { return vcTruncInt(std::round(v)); }

// An index outside its storage is a defect of the caller, never a recoverable condition.
[[noreturn]] inline void vcIndexPanic(const char* what, std::int64_t index, std::int64_t size) {
  throw std::out_of_range(std::string(what) + ": index " + std::to_string(index) + " out of range [0, " +
                          std::to_string(size) + ")");
}

inline void vcCheckIndex(const char* what, std::int64_t index, std::int64_t size) {
  if (index < 0 || index >= size) vcIndexPanic(what, index, size);
}

}  // namespace lw
