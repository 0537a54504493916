// Small numeric helpers shared by the calibration code: rounding half away from zero into an integer, and
// the index check whose failure is a programming error.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/checked_cast.h"

namespace lw {

// v rounded to the nearest integer, halves away from zero; NaN gives 0, values beyond the range saturate.
inline std::int64_t vcRoundInt(double v) { return truncToI64(std::round(v)); }

// An index outside its storage is a defect of the caller, never a recoverable condition.
[[noreturn]] inline void vcIndexPanic(const char* what, std::int64_t index, std::int64_t size) {
  throw std::out_of_range(std::string(what) + ": index " + std::to_string(index) + " out of range [0, " +
                          std::to_string(size) + ")");
}

inline void vcCheckIndex(const char* what, std::int64_t index, std::int64_t size) {
  if (index < 0 || index >= size) vcIndexPanic(what, index, size);
}

}  // namespace lw
