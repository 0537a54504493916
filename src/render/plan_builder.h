// Turns a project snapshot into the ordered list of surface plans for one frame size: which calibration is
// used, the fall-back to uncalibrated outlines when none is usable, each surface's box, coverage mask,
// cut-outs and lit-area clip.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/error.h"
#include "project/project.h"
#include "render/plan.h"
#include "render/plan_notes.h"

namespace lw {

class Renderer;

// Plans from an installed analytic dot model, in drawing order with cut-outs and the lit clip applied;
// an error or an empty list counts as failure. The dot audit subsystem fills this slot at start-up.
using AnalyticPlanBuilder = std::function<Result<std::vector<plan>>(
    Renderer& r, const std::vector<Surface>& surfaces, const MapCfg& m, std::int64_t W, std::int64_t H, double scale,
    std::int64_t sceneW, std::int64_t sceneH)>;
void setAnalyticPlanBuilder(AnalyticPlanBuilder fn);

// The 3D wrap steps of a 3D-wrapped surface, filled by the 3D build subsystem at start-up. attach loads the
// surface's wrap table into the plan (t3, and aspect when the table has one) and returns why it could not,
// empty on success; remask re-derives the plan's box and coverage from the table; relief fills the relief
// layer. An empty attach slot attaches nothing.
struct WrapHooks {
  std::function<std::string(plan& p, const ScanRef* scan)> attach;
  std::function<void(Renderer& r, plan& p, const Surface& s, std::int64_t W, std::int64_t H)> remask;
  std::function<void(plan& p, const Surface& s, std::int64_t W, std::int64_t H)> relief;
};
void setWrapHooks(WrapHooks hooks);

// The process-wide GP undistort switch (the settings key gp_undistort), read at each build.
std::atomic<bool>& gpUndistortSwitch();

struct PlanBuildInput {
  const std::vector<Surface>* surfaces = nullptr;
  const MapCfg* map = nullptr;
  const ScanRef* scan = nullptr;
  const T3Rig* rig = nullptr;
  std::int64_t W = 0, H = 0;
  double scale = 1;
  std::int64_t sceneW = 0, sceneH = 0;
  bool scanFillHoles = false;
  const std::vector<Point>* hull = nullptr;  // lit-area hull, or none
};

// Numbers the surfaces 0..n-1 and builds their plans. Never fails; messages go to notes.
std::vector<plan> buildPlansBound(Renderer& r, const PlanBuildInput& in, PlanNotes& notes);

// As buildPlansBound with each surface's project index given.
std::vector<plan> buildPlansSrc(Renderer& r, const PlanBuildInput& in, const std::vector<std::int64_t>& index,
                                PlanNotes& notes);

}  // namespace lw
