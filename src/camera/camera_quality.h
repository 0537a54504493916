// The camera quality test's measures: sharpness, sensor noise, exposure and lens warp of grey frames of the
// same lit scene, the verdict between two cameras and the labels the test's lines use; and the test's
// state that the Camera test page reads. Platform-free.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace lw {

struct camScores {
  std::string Name;
  int Width = 0, Height = 0;
  double Sharp = 0;
  double Noise = -1;
  double BlackClip = 0, WhiteClip = 0;
  double Spread = 0;
  double Warp = -1;
  double Frames = 0;
};

using GrayBytes = std::vector<std::uint8_t>;  // w·h bytes, rows top-down

double sharpScore(const GrayBytes& g, int w, int h);
double noiseLevel(const std::vector<GrayBytes>& frames, int w, int h);
struct ExposureFacts {
  double crushed = 0, blown = 0, spread = 0;
};
ExposureFacts exposureFacts(const GrayBytes& g);
double warpMeasure(const GrayBytes& g, int w, int h);
// 0 when a wins, 1 when b wins, and the reason.
std::pair<int, std::string> camVerdict(const camScores& a, const camScores& b);

std::string warpLabel(double warp);
std::string noiseLabel(double noise);
std::string exposureLabel(double crushed, double blown, double spread);

// The test's state (written by the test's task, read by the page).
struct CamTestState {
  bool camTestRunning = false;
  std::vector<camScores> camTestScores;
  int camTestWinner = -1;
  std::string camTestWhy;
};
CamTestState camTestState();
void updateCamTestState(const std::function<void(CamTestState&)>& change);

}  // namespace lw
