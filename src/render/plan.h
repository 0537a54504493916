// One surface's drawing plan for one frame size, the plan cache key, and the lookups from a frame
// position to the room photo and to the surface's own coordinates.
//
// Frame positions are normalised pixel centres ((column + 0.5) / W, (row + 0.5) / H). Every lookup only
// reads the plan, so row workers call them in parallel. A position whose mapping is not finite is reported
// as uncovered, never handed on as a number.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/homography.h"
#include "base/point.h"
#include "project/project.h"

namespace lw {

struct maskImg;
struct scanInverse;
struct dotAuditArtifact;
struct gpWarp;
struct gpInvTable;
struct T3LUT;
struct RGBAPicture;

// The painter's cache of a still picture fitted to one plan: three bytes R, G, B per box pixel, filled in
// the frame in which it is fresh and read in later frames. `have` marks the pixels that were filled; a
// pixel the fresh frame skipped stays unpainted later too. A video frame is another picture (its serial
// differs), so a playing video refreshes the cache instead of freezing on one frame.
struct mediaCache {
  StudioCrop crop;
  std::shared_ptr<const RGBAPicture> img;
  std::int64_t serial = 0;
  std::string fit;
  std::vector<std::uint8_t> pix;   // w·h·3
  std::vector<std::uint8_t> have;  // w·h
  bool fresh = true;
  // False for a playing video, whose picture changes nearly every frame: pix and have stay empty, and a
  // frame that repeats the picture samples it again and rounds as the kept bytes would have.
  bool keepsPixels = true;
};

// The cache key: frame width and height and the render scale, all compared exactly.
struct planKey {
  std::int64_t w = 0, h = 0;
  double scale = 1;
  bool operator==(const planKey&) const = default;
  bool operator<(const planKey& o) const {
    if (w != o.w) return w < o.w;
    if (h != o.h) return h < o.h;
    return scale < o.scale;
  }
};

// Row form of a homography for one frame row: the y terms computed once.
struct quadRowH {
  Homography h;
  double uMid = 0, vMid = 0, wMid = 0;
  // h applied to (x, y) for the row's y. No flag: a non-finite answer is the caller's to reject.
  Pt at(double x) const {
    const double d = h[6] * x + wMid + h[8];
    return {(h[0] * x + uMid + h[2]) / d, (h[3] * x + vMid + h[5]) / d};
  }
};

struct photoRowH {
  quadRowH q;
  double k1 = 0, k2 = 0, ka = 0;
  Pt at(double x) const;
};

struct plan {
  std::shared_ptr<const AIContext> ai;   // the plan's own copy of the surface's scene-AI context
  std::string depthAuthoring;            // provenance digest of the inputs (empty until room depth lands)
  std::uint64_t studioEpoch = 0;         // the renderer's studio epoch at build time
  std::array<std::int64_t, 2> studioFrame{};  // scene size at build time
  std::string studioMap;                 // map identity at build time (empty until the studio lands)
  std::string t3AttachFailure;           // why the 3D wrap table was not attached
  std::shared_ptr<const maskImg> photoMask;
  std::shared_ptr<const dotAuditArtifact> analytic;
  std::shared_ptr<const Surface> s;      // the plan set's own copy
  std::int64_t si = 0;                   // index in the project's surface list
  Homography hs = Homography::identity();    // photo to normalised projector
  Homography hinv = Homography::identity();  // inverse of hs
  Homography hq = Homography::identity();    // quad corners to the unit square
  Homography hc = Homography::identity();    // hq·hinv: frame to quad
  std::shared_ptr<const scanInverse> inv;
  double aspect = 1;
  std::int64_t x0 = 0, y0 = 0, w = 0, h = 0;  // box in frame pixels
  std::vector<std::uint8_t> base;  // own coverage, w·h
  std::vector<std::uint8_t> mask;  // after cut-outs and the lit clip, w·h
  double bright = 1, op = 1;
  double k1 = 0, k2 = 0, ka = 0;
  std::shared_ptr<const gpWarp> gpw;
  std::shared_ptr<const gpInvTable> gpTab;
  bool photoScene = false;
  std::shared_ptr<const T3LUT> t3;
  std::vector<float> relief;
  std::int64_t rlX0 = 0, rlY0 = 0, rlW = 0, rlH = 0;
  std::shared_ptr<mediaCache> mc;  // written by the scene painter only

  // The relief factor at frame pixel (x, y): 1 outside the relief box or for a short grid.
  float reliefAt(std::int64_t x, std::int64_t y) const {
    if (x < rlX0 || y < rlY0 || x >= rlX0 + rlW || y >= rlY0 + rlH) return 1;
    const auto i = static_cast<std::size_t>((y - rlY0) * rlW + (x - rlX0));
    return i < relief.size() ? relief[i] : 1.0f;
  }

  // Frame position to photo position: analytic model, scan inverse, GP warp, else hinv.
  PtOk sceneAt(double x, double y) const;
  // sceneAt followed by the camera's lens distortion when k1 or k2 is set.
  PtOk photoAt(double x, double y) const;
  // Frame position to quad position: wrap table, then photo lookup with hq, else hc.
  PtOk quadAt(double x, double y) const;
  // photoAt when the plan samples photo space, else quadAt.
  PtOk photoSample(double x, double y) const { return photoScene ? photoAt(x, y) : quadAt(x, y); }
  PtOk overlayPoint(double x, double y) const { return photoAt(x, y); }
  quadRowH quadRow(double y) const;
  // None when the plan has an analytic model, a scan inverse or a GP warp.
  std::optional<photoRowH> photoRow(double y) const;
};

// Row form of any homography.
quadRowH rowOf(const Homography& h, double y);

// True when the plan paints photo-space content through the calibration.
bool calibratedPhotoFit(std::string_view mode, const scanInverse* inv, const gpWarp* warp, double k1, double k2);

}  // namespace lw
