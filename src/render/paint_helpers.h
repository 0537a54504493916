// Small pure helpers of the surface painter: factor fallbacks, byte clamping, channel compositing, picture
// fitting along one axis and the rotation of a surface position. Safe from any number of threads.
#pragma once

#include <string_view>

namespace lw {

struct RGBAPicture;

// value, or fallback when value is exactly 0 (negative zero too); NaN passes through.
inline double nz(double value, double fallback) { return value == 0 ? fallback : value; }

// 0 below 0, 255 above 255, else x; NaN passes through.
inline float clampf(float x) {
  if (x < 0) return 0;
  if (x > 255) return 255;
  return x;
}

// One channel of a frame pixel composited with a premultiplied source: old·(1 − a) + clampf(c·k·255), capped
// at 255 and truncated. A NaN or negative sum gives 0.
// Inline: the painter calls it three times for every painted pixel.
inline unsigned char blend(unsigned char old, float c, float k, float a) {
  const float add = clampf(c * k * 255.0f);
  float v = static_cast<float>(old) * (1.0f - a) + add;
  if (v > 255) v = 255;
  if (!(v > 0)) return 0;  // NaN, and the negative sums an opacity above 1 can give
  return static_cast<unsigned char>(v);
}

// The media cache's byte of a colour channel: trunc(clampf(x·255)) with NaN as 0.
inline unsigned char cacheByte(float x) {
  const float v = clampf(x * 255.0f);
  if (!(v > 0)) return 0;
  return static_cast<unsigned char>(v);
}

// The picture coordinate shown at surface coordinate x along one axis of a surface of the given aspect:
// "stretch" maps straight through, every other fit covers the surface and crops the excess evenly. Not
// clamped.
double coverU(double x, double aspect, const RGBAPicture& pic, std::string_view fit, bool horizontal);
// The same with the fit already decided, for the per-pixel path.
double coverUPlanned(double x, double aspect, const RGBAPicture& pic, bool stretch, bool horizontal);

struct AngleTerms {
  double s = 0, c = 1;
};
// Sine and cosine of an angle in degrees; (0, 1) for 0, NaN and infinities.
AngleTerms angleTerms(double degrees);

struct UV {
  double u = 0, v = 0;
};
// (u, v) turned about the surface centre by the angle with sine s and cosine c, in the surface's real
// proportions.
UV rotateUV(double u, double v, double aspect, double s, double c);

}  // namespace lw
