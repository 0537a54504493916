// Relief lighting: the room's surface normals (from the house scan's depth model, in camera-image space)
// are lit by a virtual lamp beside the projector, carried into projector space through the structured-light
// scan's inverse, and multiplied into every frame as a factor map (0.35 facing away .. 1 facing the light).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "project/project.h"

namespace lw {

struct Frame;
struct scanInverse;

struct ReliefDir {
  const char* name;
  float x, y, z;  // in the normals picture's coordinates, z toward the camera
};
inline constexpr std::array<ReliefDir, 5> reliefDirs = {{
    {"from the projector", 0, 0, 1},
    {"from the left", -0.66f, 0, 0.75f},
    {"from the right", 0.66f, 0, 0.75f},
    {"from above", 0, -0.66f, 0.75f},
    {"from below (spooky)", 0, 0.66f, 0.75f},
}};

// The row whose name equals name exactly, else the first.
const ReliefDir& reliefDirOf(std::string_view name);
// The name of the row after the matching one (the last wraps to the first); the first when none matches.
std::string reliefNextDir(std::string_view name);

// The scan's identity (empty without a scan), then "|" and the normals file name when a metric depth
// record exists.
std::string reliefSourceID(const ScanRef* scan, const DepthMetricRef* depth);

// w·h shading factors from three floats per pixel (x, y, z).
std::vector<float> reliefBuildCam(const std::vector<float>& normals, std::int64_t w, std::int64_t h, float lx, float ly,
                                  float lz);
// The projector-resolution map (inverse's ProjW x ProjH), or none when the shapes do not agree.
std::optional<std::vector<float>> reliefToProj(const scanInverse* inv, const std::vector<float>& cam, std::int64_t w,
                                               std::int64_t h);
// Bilinear sample; 1 for a malformed grid. Positions clamp to the grid; NaN counts as 0.
float bilF32(const std::vector<float>& g, std::int64_t w, std::int64_t h, double x, double y);
// Corner-aligned resampling to w2 x h2.
std::vector<float> reliefResample(const std::vector<float>& g, std::int64_t w1, std::int64_t h1, std::int64_t w2,
                                  std::int64_t h2);
// Multiplies the frame's colour bytes by the factors (skipping factors of 0.995 or more); a grid of the
// wrong length leaves the frame unchanged.
void reliefApplyScaled(Frame& f, const std::vector<float>& g);

// Normals picture to three floats per pixel (c / 255 · 2 - 1), at exactly w x h.
Result<std::vector<float>> loadNormalsRGB(const std::filesystem::path& path, std::int64_t w, std::int64_t h);

struct ReliefMap {
  std::vector<float> mul;
  std::int64_t w = 0, h = 0;
};

// What the relief rebuild reads from the project under the player's mutex.
struct ReliefInputs {
  std::optional<Relief> relief;
  std::string mapMode;
  std::optional<ScanRef> scan;
  std::optional<DepthMetricRef> depth;
};
ReliefInputs reliefInputsOf(const Project& p);

// The map for relief that is on, or the refusal reason. inverseFor returns the scan inverse in mode
// "camera", without hole filling, at the scan's camera size.
struct ReliefBuild {
  std::optional<ReliefMap> map;
  std::string refusal;  // empty on success
  std::string dirName;
};
ReliefBuild reliefBuildMap(const ReliefInputs& in, const std::filesystem::path& normalsPath,
                           const std::function<std::shared_ptr<const scanInverse>(const ScanRef&)>& inverseFor);

// The player side of relief, filled by the application: every call but the last two takes and releases the
// player's mutex itself.
struct ReliefHost {
  // Runs f with the project under the player's mutex; false when there is no player or no project.
  std::function<bool(const std::function<void(Project&)>& f)> withProject;
  // Saves the project to its path (called inside withProject).
  std::function<Status(Project&)> save;
  // Installs a map (empty and 0 x 0 clears it).
  std::function<void(std::vector<float> mul, std::int64_t w, std::int64_t h)> setRelief;
  std::function<std::shared_ptr<const scanInverse>(const ScanRef&)> inverseFor;
  std::function<std::filesystem::path(const DepthMetricRef&)> normalsPath;
};

// The GUI thread's relief commands; reliefBuiltSource lives here.
class ReliefControl {
 public:
  explicit ReliefControl(ReliefHost host) : host_(std::move(host)) {}
  void reliefRebuild();
  void reliefEnsureFresh();
  void reliefToggle();
  void reliefCycleDir();
  const std::string& builtSource() const { return builtSource_; }

 private:
  ReliefHost host_;
  std::string builtSource_;
};

}  // namespace lw
