// The row kernel of media surfaces: a picture or video frame shown through a plain surface homography, or
// the plan's media cache read back. A band is painted a run of pixels at a time: the picture positions of
// the run from the row's homography, then the bilinear samples, then the blend into the frame, each step a
// tight loop over the run. Every step does the same float and double operations in the same order as the
// per-pixel sampler and blend, so the frame is the same byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lw {

struct RGBAPicture;
struct SurfacePaint;
struct quadRowH;

// Pixels per run: the scratch arrays of a run live on the stack.
inline constexpr int kMediaRun = 256;

// How a surface position becomes a picture position along both axes (the cover or stretch fit, decided
// once per surface).
struct MediaFit {
  bool stretch = false;
  bool wide = false;  // the surface is wider than the picture: the picture's rows are cropped
  double ratio = 1;   // picture width / height
  double aspect = 1;  // surface width / height
};
MediaFit mediaFitOf(const RGBAPicture& img, double aspect, bool stretch);

// u[i], v[i]: the fitted picture position of frame column x0 + i of the row (q.at((x + 0.5) / W), then
// the fit), for i in 0 .. n-1.
void mediaRowUV(const quadRowH& q, const MediaFit& fit, double W, std::int64_t x0, int n, double* u, double* v);

// bgr[4i .. 4i+2]: the picture's bilinear sample at (u[i], v[i]) as sampleImg gives it, in the order b, g, r
// (bgr[4i+3] is scratch), for every i whose use[i] is not 0; the others are left as they are. The picture
// must have pixels.
void sampleRow(const RGBAPicture& img, const double* u, const double* v, const std::uint8_t* use, int n, float* bgr);

// The per-band factors of the blend; a[m] and k[m] for every mask byte m.
struct MediaBlend {
  float a[256];
  float k[256];
};
MediaBlend mediaBlendOf(float op, float fade, float bright, float audioMul);

// Composites bgr (b, g, r and scratch per pixel) into the frame pixels px (B, G, R, x) where m[i] is not
// 0, as blend() does per channel, with a and k from the mask byte and the relief factor (or null) scaling
// k. Sets drew when a pixel lit something.
void blendRow(std::uint8_t* px, const std::uint8_t* m, const float* bgr, const float* relief, int n,
              const MediaBlend& mb, std::uint8_t& drew);

// Whether the kernel paints this surface: a cached read back, or a Cached/MediaFit picture through the
// plan's own homography. Garage panels and a simulation overlay run as passes over each run before its blend.
bool mediaRowKernelFits(const SurfacePaint& sp);

// Paints rows first .. end-1 of the surface's box (slot indexes drew), as the per-pixel painter would.
void paintMediaBand(const SurfacePaint& sp, std::int64_t first, std::int64_t end, std::size_t slot);

}  // namespace lw
