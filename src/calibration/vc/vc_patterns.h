// The pictures the calibration pipeline projects for measuring: the pattern record and its kinds, the level
// of every projector pixel for each kind, the Gray-code and XOR-02 bit arithmetic the decoder shares, the
// fixed pattern lists and the jittered dot centres.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "calibration/vc/vc_rig.h"
#include "calibration/vc/vc_run_records.h"

namespace lw {

enum vcPatKind : int {
  vcPatBlack = 0,
  vcPatWhite = 1,
  vcPatGray = 2,     // Gray bit Bit of the coordinate
  vcPatXor = 3,      // XOR-02 bit Bit of the coordinate
  vcPatPhase = 4,    // gamma-compensated phase-shift fringe
  vcPatChecker = 5,  // checkerboard
  vcPatFlat = 6,     // one flat colour
  vcPatDots = 7,     // white anti-aliased dots on black
};

// One projected pattern; fields a kind does not use are zero.
struct vcPattern {
  vcPatKind Kind = vcPatBlack;
  std::int64_t Axis = 0;   // 0: level varies along x ("col"); 1: along y ("row")
  std::int64_t Bit = 0;    // bit number, 0 = most significant
  std::int64_t NBits = 0;  // code length for this axis
  bool Inverse = false;    // the complementary picture
  std::int64_t Step = 0;   // phase step, 0 .. Steps-1
  std::int64_t Steps = 0;  // phase steps of the group
  double Period = 0;       // fringe period, projector pixels
  double Gamma = 0;        // projector gamma to compensate; 0 or less: none
  std::array<double, 3> Color{};  // flat colour R, G, B in 0..1
  std::int64_t Size = 0;   // checker cell size, or dot radius, in pixels
  std::int64_t ShiftX = 0; // checker offset added to x
  std::int64_t ShiftY = 0; // checker offset added to y
  std::int64_t Count = 0;  // dots wanted
  std::int64_t Seed = 0;   // dot jitter seed
  std::string Name;

  bool operator==(const vcPattern&) const = default;
};

// ---- Bit arithmetic ----

std::int64_t vcGrayCode(std::int64_t i);
std::int64_t vcGrayDecode(std::int64_t g);
// Bit b (0 = most significant) of the n-bit Gray code of i; 0 when n - b - 1 is outside 0..63.
std::int64_t vcGrayBit(std::int64_t i, std::int64_t b, std::int64_t n);
// The second least significant Gray bit, 0 when n < 2.
std::int64_t vcXorBase(std::int64_t i, std::int64_t n);
std::int64_t vcXorBit(std::int64_t i, std::int64_t b, std::int64_t n);
// The smallest n with 2^n >= size (1 for sizes below 3).
std::int64_t vcBitsFor(std::int64_t size);
// XOR-02 bits for a code of n bits: 0 for the fast set or n < 3, else n - 2.
std::int64_t vcXorBitsFor(vcPatternSet set, std::int64_t n);
// a / b rounded toward minus infinity.
std::int64_t vcFloorDiv(std::int64_t a, std::int64_t b);

// ---- Levels ----

double vcPhaseValue(std::int64_t step, std::int64_t steps, double c, double period);
double vcGammaComp(double v, double gamma);
std::uint8_t vcQ8(double v);
// The level of pattern p at pixel (x, y), after Inverse. Flat colours, dots and unknown kinds give 0 (1 with
// Inverse) here; the renderer draws those.
double vcPatternValue(const vcPattern& p, std::int64_t x, std::int64_t y);

// ---- Rendering ----

vcFrame vcRenderPattern(const vcPattern& p, std::int64_t w, std::int64_t h);
// Overwrites every pixel of f with pattern p.
void vcRenderPatternInto(vcFrame& f, const vcPattern& p);

// ---- Lists ----

std::vector<vcPattern> vcGeometryPatterns(vcPatternSet set, std::int64_t w, std::int64_t h);
std::vector<vcPattern> vcGeometryPatternsXor(vcPatternSet set, std::int64_t w, std::int64_t h,
                                             std::int64_t xorBits);
std::int64_t vcPhaseSteps(vcPatternSet set);
std::vector<double> vcPhasePeriods(vcPatternSet set);
std::string vcInvSuffix(bool inverse);
std::array<double, 9> vcRampLevels();
std::vector<vcPattern> vcPhotometricPatterns();
vcPattern vcFocusChecker();
// Jittered dot centres, one per cell of a near-square grid over the frame inside margin.
std::vector<std::pair<double, double>> vcDotCenters(std::int64_t w, std::int64_t h, std::int64_t count,
                                                    std::int64_t seed, std::int64_t margin);

}  // namespace lw
