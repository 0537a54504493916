// The Christmas pack's thirty wonderland rows (placement, drawing style, three colours and a sound) and
// the two procedural sounds they use. The wonderland renderer that draws each style is the pack's own.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string_view>

namespace lw {

using xmasRGB = std::array<double, 3>;

enum class XmasSound { Bell, Hearth };

struct XmasSoundSpec {
  XmasSound kind = XmasSound::Bell;
  double freq = 0;    // the bell's pitch, or the hearth's tone, in Hz
  double strike = 0;  // the bell's strike rate (unused for the hearth)
};

struct XmasWonderRow {
  std::string_view ID, Name, TargetSurface, Description;
  int Style = 0;  // 0..14, shared between rows
  xmasRGB Main{}, Background{}, Highlight{};
  XmasSoundSpec Sound;
};

inline constexpr std::string_view kXmasWonderCategory = "Xmas Wonderland";

std::span<const XmasWonderRow> xmasWonderRows();

struct xmasSample {
  double first = 0, second = 0;
  std::array<double, 3> pos{};
};
using xmasAudioFn = std::function<xmasSample(double t)>;

// A bell of pitch f struck every 1.5 / r seconds.
xmasAudioFn xmasBellAudio(double f, double r);
// A crackling hearth with a low tone of g Hz; its source only swings left and right.
xmasAudioFn xmasHearthAudio(double g);
xmasAudioFn xmasWonderAudio(const XmasSoundSpec& s);

// The Zever noise value: the fractional part of sin(12345.6789 t) x 43758.5453, keeping the sign.
double zeverNoise(double t);

}  // namespace lw
