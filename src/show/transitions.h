// STAND-IN: the least of the show timeline's transition mixer that the player needs: "xfade" and "dip";
// every other kind mixes as "xfade" until the timeline lands.
#pragma once

#include <cstdint>
#include <string_view>

namespace lw {

// Mixes the incoming picture into out (both 4·w·h bytes, B, G, R, x) at progress k (clamped to 0..1).
// "dip" darkens out towards black in the first half and brings the incoming picture up from black in the
// second. A non-finite k counts as 0.
void compositeTrans(std::uint8_t* out, const std::uint8_t* in, std::int64_t w, std::int64_t h, double k,
                    std::string_view kind);

}  // namespace lw
