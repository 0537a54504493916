// The program's one value of pi.
#pragma once

#include <numbers>

namespace lw {

inline constexpr double kPi = std::numbers::pi;

}  // namespace lw
