// The scene painting pass: Renderer::RenderScene clears the frame, walks the renderer's surface plans in
// drawing order, prepares each painted surface's effect context and paints its rows on the row pool, then
// finishes the frame with the hooks below and the output colour stage.
//
// Neighbours that live above the renderer reach the pass through ScenePaintHooks, filled once at start-up
// from the application's registration list. An empty hook is a subsystem that is not part of this build:
// the pass then does what the painter does for that missing input (leaves the pixel alone, paints black, or
// skips the surface), as each hook says.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/core/fx_ctx.h"
#include "effects/core/fx_families.h"
#include "project/project.h"

namespace lw {

class Renderer;
struct Frame;
struct plan;
struct RGBAPicture;

struct ScenePaintHooks {
  // Per surface.
  bool (*looksOverlayOwns)(std::string_view id) = nullptr;      // the looks overlay paints it: skip
  bool (*zovoEffectBlackedOut)(std::string_view id) = nullptr;  // a withdrawn effect: skip
  // Whether two Vesper-10 surfaces (k later than l) cover the same area; empty: they never conflict.
  bool (*vesper10SameArea)(const plan& k, std::string_view idK, const plan& l, std::string_view idL,
                           std::span<const plan> plans, std::int64_t W, std::int64_t H) = nullptr;
  // The frame's conflict messages for the page that shows them (possibly none).
  std::function<void(const std::string& sceneID, const std::vector<std::string>& messages)> vesper10StoreConflict;

  // Per pixel; each is called from several row workers at once. Empty: black, still composited, except
  // livingRoomPixel (untouched).
  rgb (*livingRoomPixel)(std::string_view id, double pu, double pv, double tS, rgb c1, double inten) = nullptr;
  rgb (*xmasWorldPixel)(double pu, double pv, double tS, const XmasEffectItem& item, const fxCtx& ctx) = nullptr;
  rgb (*livingPixel)(const RGBAPicture& img, const RGBAPicture* img2, double u, double v, double clockT,
                     double aspect) = nullptr;
  rgb (*mansionPhotoStretchPixel)(const RGBAPicture& img, double u, double v, double clockT, double aspect,
                                  double inten) = nullptr;
  rgb (*storyPixel)(std::string_view surfaceID, double u, double v, double clockT, double aspect, rgb c1, rgb c2,
                    double speed, double scale, double inten, fxClock now) = nullptr;
  // Empty: the colour is unchanged.
  rgb (*depthRelief)(rgb c, double u, double v, const fxCtx& ctx) = nullptr;

  // End of the frame, before the output colour stage: the looks overlay and the pumpkin faces.
  std::function<void(Renderer& r, const Scene& sc, double clockT, Frame& f, double fade, fxClock now)> finishFrame;
  // After the output colour stage: the calibration run's colour compensation.
  std::function<void(Renderer& r, Frame& f)> afterOutput;
};

// Installs the hooks (start-up, before the first frame; tests restore an empty set).
void setScenePaintHooks(ScenePaintHooks hooks);
std::shared_ptr<const ScenePaintHooks> scenePaintHooks();

// A replacement for the whole pass (tests of the player); an empty one restores the real pass.
using ScenePainter = std::function<void(Renderer&, const Scene&, Frame&, std::chrono::system_clock::time_point now,
                                        double clockT, double fade)>;
void setScenePainter(ScenePainter p);

// The pass itself.
void renderScenePass(Renderer& r, const Scene& sc, Frame& f, std::chrono::system_clock::time_point now, double clockT,
                     double fade);

// The painting split of a surface of h rows under a worker limit: workers (1: inline) and rows per chunk.
struct SurfaceSplit {
  int workers = 1;
  std::int64_t chunk = 0;
};
SurfaceSplit surfaceSplit(std::int64_t h, int workerLimit);

}  // namespace lw
