// The pattern decoder: takes the camera pictures of the geometry patterns (white and black references,
// Gray-code and XOR-02 bit pairs of both axes, phase-shift groups) one at a time, keeps one signed code byte
// per pixel and bit and running phase sums, and finally decodes every camera pixel to a sub-pixel projector
// column and row with a confidence, an uncertainty, status flags and the direct and global light.
// Coordinates put projector pixel k's centre at k.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "calibration/vc/vc_patterns.h"
#include "calibration/vc/vc_rig.h"

namespace lw {

// Grey value (R + G + B) / 3 of pixel i, in 32-bit floats.
float vcY(const vcImage& image, std::int64_t i);
// The same on a bare three-channel value list.
float vcY0(const std::vector<float>& values, std::int64_t i);

// White stands above black by more than 0 and more than k noise deviations of the difference.
bool vcRefPixelLit(float white, float black, const vcNoiseModel& noise, std::int64_t frames, double k);
// Pixels whose white-minus-black grey stands above 0 and above k noise deviations of the difference.
std::int64_t vcLitRefPixels(const std::vector<float>& white, const std::vector<float>& black,
                            const vcNoiseModel& noise, std::int64_t frames, double k);

// The second finest Gray bit and every XOR-02 bit, both polarities: the pictures that measure direct and
// global light.
bool vcIsDGPattern(const vcPattern& p);
// Negates every value in place and returns the same list.
std::vector<float>& vcNegate(std::vector<float>& values);

// Running phase sums of one (axis, period, step count) group.
struct vcPhaseAcc {
  double Period = 0;
  std::int64_t Steps = 0;
  std::vector<float> S, C;  // sums of (grey - black grey) times sin and cos of the step's phase
  std::uint32_t got = 0;    // bit k: step k added
  bool complete() const;
};

struct vcDecodeOpts {
  bool UseXor = false;
  bool UsePhase = false;
};

enum vcDecodeFlag : std::uint8_t {
  vcFlagLit = 1,
  vcFlagValid = 2,
  vcFlagDisagreeU = 4,
  vcFlagDisagreeV = 8,
  vcFlagIncons = 16,
  vcFlagLowMod = 32,
  vcFlagSaturated = 64,
};

struct vcDecodeStats {
  std::int64_t Pixels = 0;      // "pixels"
  std::int64_t Lit = 0;         // "lit"
  std::int64_t Valid = 0;       // "valid"
  double ValidOfLit = 0;        // "valid_of_lit"
  std::int64_t Disagree = 0;    // "disagree"
  std::int64_t XorFlips = 0;    // "xor_flips"
  std::int64_t Incons = 0;      // "incons"
  std::int64_t LowMod = 0;      // "low_mod"
  std::int64_t DGFrames = 0;    // "dg_frames"
  double MedianSigma = 0;       // "median_sigma_px"
};

// Per camera pixel (index x + y W): the projector position seen and what is known about it.
struct vcDecodeResult {
  std::int64_t W = 0, H = 0;
  std::vector<float> U, V;          // projector column and row; NaN where not valid
  std::vector<float> Conf;          // 0 .. 1; 0 where not valid
  std::vector<float> SigU;          // position deviation, projector px; NaN where not valid or without phase
  std::vector<std::uint8_t> Flags;  // vcDecodeFlag bits
  std::vector<float> Ld, Lg;        // direct and global light above black
  std::vector<float> Albedo;        // white minus black, 3 per pixel
  vcDecodeStats Stats;
};

// What one axis of one pixel decodes to.
struct vcAxisDecode {
  bool Disagree = false;
  std::int64_t Corrections = 0;
  bool Incons = false;
  bool LowMod = false;
  double Pos = 0;
  double Sigma = 0;
};

class vcDecoder {
 public:
  std::int64_t W = 0, H = 0;
  std::int64_t ProjW = 0, ProjH = 0;
  std::int64_t NB[2] = {1, 1};
  vcNoiseModel Noise;
  std::int64_t Frames = 1;
  double K = 3;

  // Takes one picture taken while pattern was shown.
  Status Add(const vcPattern& pattern, const vcImage& image);
  // Marks the pixels whose mask entry is true as saturated; calls accumulate.
  void MarkSaturated(const std::vector<bool>& mask);
  // Decodes every pixel from what was added; leaves the decoder unchanged.
  Result<vcDecodeResult> Finish(const vcDecodeOpts& opts) const;

  vcAxisDecode decodeAxis(int axis, std::int64_t i, bool useXor, bool usePhase, double contrast, double mid,
                          double sigma) const;
  bool fineStrong(int axis, std::int64_t i, double t) const;
  void addDG(const vcImage& image);

  // ---- Collected state (read by tests and the capture stage) ----
  std::optional<std::vector<float>> Wimg, Bimg, Wy, By;
  std::vector<std::optional<std::vector<std::int8_t>>> gray[2], xorp[2];
  std::map<std::string, bool> pendInverse, donePairs;
  std::map<std::string, std::vector<float>> pend;
  std::vector<vcPhaseAcc> phase[2];
  std::optional<std::vector<float>> lmax, lmin;
  std::int64_t dgFrames = 0;
  std::optional<std::vector<bool>> sat;

 private:
  Status addCoded(const vcPattern& p, const vcImage& image);
  Status addPhase(const vcPattern& p, const vcImage& image);
  void decodePixel(std::int64_t i, const vcDecodeOpts& opts, vcDecodeResult& r, std::int64_t counts[6]) const;
};

vcDecoder vcNewDecoder(std::int64_t W, std::int64_t H, std::int64_t projW, std::int64_t projH,
                       std::int64_t frames, const vcNoiseModel& noise);

// The k-th smallest value (k from 0), selected in place (the list is reordered).
double vcSelectK(std::vector<double>& values, std::int64_t k);
// The upper median; 0 for an empty list.
double vcMedian(std::vector<double> values);

}  // namespace lw
