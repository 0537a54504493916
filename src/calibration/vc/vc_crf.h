// The camera response curve: a per-channel table from camera code values (0..255) to relative linear light,
// recovered from a few exposure brackets (sample picking, hat weights, a smoothness term, a regularised
// least-squares solve, then a monotone fit and normalisation), the assumed sRGB fallback, and the
// linearisation of whole camera pictures.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/error.h"
#include <string>
#include "calibration/vc/vc_rig.h"

namespace lw {

struct vcCRF {
  std::array<std::array<float, 256>, 3> Lin{};  // "lut": Lin[c][z], linear light of code z on channel c
  std::string Method;                            // "method": "debevec" or "srgb-assumed"
  bool Assumed = false;                          // "assumed"
  double Lambda = 0;                             // "lambda" (left out when 0)
  std::int64_t Samples = 0;                      // "samples" (left out when 0)

  // Interpolated table value of code v on channel c (0..2); the end entries outside 0..255.
  float Linear(int c, float v) const;
  // src (code values) through the curve into dst, reused when it has src's size; returns the result.
  vcImage& LinearizeInto(vcImage& dst, const vcImage& src) const;
};

// One exposure of the recovery input: the picture (code values) and its exposure in log2 seconds.
struct vcCRFBracket {
  double ExposureLog2 = 0;
  vcImage Img;
};

// The sRGB decoding function.
double vcSRGBToLinear(double x);
vcCRF vcCRFAssumeSRGB();
// z below 128, else 255 - z.
double vcCRFHat(int z);
std::vector<std::int64_t> vcCRFPickSamples(const std::vector<vcCRFBracket>& brackets, std::int64_t n);
// Per sample, one code value per bracket (rounded half away from zero, clamped to 0..255).
std::vector<std::vector<int>> vcCRFGather(const std::vector<vcCRFBracket>& brackets,
                                          const std::vector<std::int64_t>& samples, int channel);
// The log response g(0..255) from codes Z (per sample, per bracket) at log exposures B (natural log units).
Result<std::vector<double>> vcSolveDebevec(const std::vector<std::vector<int>>& Z, const std::vector<double>& B,
                                           double lambda);
std::array<float, 256> vcCRFFinish(const std::vector<double>& g);
// Least-squares non-decreasing fit in place (pool-adjacent-violators, equal weights).
void vcIsotonic(std::vector<double>& values);
Result<vcCRF> vcRecoverCRFDebevec(const std::vector<vcCRFBracket>& brackets, std::int64_t n, double lambda);

}  // namespace lw
