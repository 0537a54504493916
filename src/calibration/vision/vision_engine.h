// Feature vision engine: FAST-9 corners with a sum-of-differences score and 3 x 3 non-maximum suppression,
// rotated 256-bit box-mean descriptors, and their Hamming distance. Single scale; pictures of at most
// 4,194,304 pixels so every integral-image sum fits 32 bits. Every refusal, bad input or cancellation
// gives empty results.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace lw {

inline constexpr std::int64_t kVisionMaxPixels = 4'194'304;
inline constexpr std::size_t kVisionMaxFeatures = 2048;

struct GrayImage {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<std::uint8_t> pix;
};

struct Keypoint {
  float X = 0, Y = 0;
  float Response = 0;
  float Angle = 0;
  int Octave = 0;
};

// Bit k is bit k % 64 of word k / 64.
using FeatureDescriptor = std::array<std::uint64_t, 4>;

struct DefaultVisionEngine {
  std::function<bool()> cancel;  // may be empty; called from several threads at once
  std::uint8_t fastThreshold = 20;
  int ransacIter = 200;
  double inlierThresh = 3.0;

  // True only when the hook exists and says so.
  bool canceled() const { return cancel && cancel(); }
};

std::unique_ptr<DefaultVisionEngine> NewVisionEngine();

bool nov10Finite(double v);
bool nov10ValidRaster(std::int64_t w, std::int64_t h, std::int64_t stride, std::int64_t bpp, std::int64_t len);
bool nov10ValidGray(const GrayImage* g);

// Corners of g; threshold 0 means the engine's fastThreshold. Every keypoint lies at least 4 pixels
// inside the border.
std::vector<Keypoint> DetectFAST(const DefaultVisionEngine* e, const GrayImage& g, std::uint8_t threshold);

struct ORBResult {
  std::vector<Keypoint> keypoints;  // with Angle set
  std::vector<FeatureDescriptor> descriptors;
};
ORBResult ComputeORB(const DefaultVisionEngine* e, const GrayImage& g, const std::vector<Keypoint>& kps);

int HammingDistance256(const FeatureDescriptor& a, const FeatureDescriptor& b);

// The FAST ring, (dx, dy) with y downwards; entries 0, 4, 8, 12 are the compass points.
extern const std::array<std::array<int, 2>, 16> fastCircle;
// The 256 descriptor test pairs (x1, y1, x2, y2).
extern const std::array<std::array<std::int8_t, 4>, 256> orbTestPairs;

}  // namespace lw
