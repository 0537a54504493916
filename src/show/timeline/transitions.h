// Scene hand-overs and the named ease curves. Plain functions of their arguments: no state, no lock, no
// log. Buffers are the pixel bytes of two frames of w x h pixels (B, G, R, x); a blend writes only the B,
// G and R bytes of the destination, except the full copy of "push".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lw {

// One offered choice of the timeline: the stored value and its label.
struct TimelineChoice {
  std::string_view value, label;
};

// The six kinds, in the order the timeline offers them.
inline constexpr std::array<TimelineChoice, 6> transChoices{{{"xfade", "Crossfade (default)"},
                                                             {"dip", "Dip to black"},
                                                             {"wipe", "Wipe left"},
                                                             {"iris", "Iris circle"},
                                                             {"zoom", "Zoom through"},
                                                             {"push", "Push left"}}};
// The three ease names (empty is the default), in the order the timeline offers them.
inline constexpr std::array<TimelineChoice, 3> easeChoices{{{"", "Smooth fades (default)"},
                                                            {"linear", "Straight-line fades"},
                                                            {"smoother", "Extra smooth fades"}}};

// The kind itself when exactly "dip", "iris", "push", "wipe" or "zoom"; "xfade" for anything else.
std::string_view transKind(std::string_view kind);
// The same as transKind; for display.
std::string_view transName(std::string_view kind);

// The named curve on x: 0 at or below 0, 1 at or above 1; "linear" x, "smoother" x^3(x(6x - 15) + 10),
// any other name (letter case counts) x^2(3 - 2x).
double easeCurve(std::string_view name, double x);

// Blends src into dst in place at progress t (clamped to 0..1; NaN counts as 0) by the normalised kind.
void compositeTrans(std::uint8_t* dst, const std::uint8_t* src, std::int64_t w, std::int64_t h, double t,
                    std::string_view kind);

// The blends. Each runs one pass over the w x h pixels with 8-bit integer weights.
void transXFade(std::uint8_t* dst, const std::uint8_t* src, std::int64_t w, std::int64_t h, double t);
void transDip(std::uint8_t* dst, const std::uint8_t* src, std::int64_t w, std::int64_t h, double t);
void transWipe(std::uint8_t* dst, const std::uint8_t* src, std::int64_t w, std::int64_t h, double t);
void transIris(std::uint8_t* dst, const std::uint8_t* src, std::int64_t w, std::int64_t h, double t);
void transZoom(std::uint8_t* dst, const std::uint8_t* src, std::int64_t w, std::int64_t h, double t);
void transPush(std::uint8_t* dst, const std::uint8_t* src, std::int64_t w, std::int64_t h, double t);

// Mixes the B, G and R bytes at byte offset off: (d (256 - a) + s a) >> 8, a in 0..256.
inline void mixPx(std::uint8_t* dst, const std::uint8_t* src, std::size_t off, std::uint32_t a) {
  for (std::size_t c = 0; c < 3; ++c) {
    dst[off + c] = static_cast<std::uint8_t>((dst[off + c] * (256 - a) + src[off + c] * a) >> 8);
  }
}

}  // namespace lw
