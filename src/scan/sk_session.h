// The outline editor's editing model: which outlines are selected, the gesture in progress (moving whole
// outlines, one point, or turning the selection about its centre) and the commands on the selection. The
// session owns no project data: every operation works on the host's snapshot of the project's outlines,
// changing polygons in place. Coordinates are fractions of the camera photo (0..1, y grows downwards).
// The session belongs to the GUI thread and has no lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/point.h"
#include "base/polygon.h"

namespace lw {

// The editor's copy of one project surface; a snapshot lists them in project order.
struct skSurf {
  std::string ID;
  std::string Name;
  std::string Cls;
  Polygon Poly;
  bool Muted = false;
  bool OutsideLit = false;
};

// The gesture in progress.
enum skMode : int { skNone = 0, skMove = 1, skPoint = 2, skRotate = 3 };

// The displayed photo in view pixels, relative to the editor's picture area.
struct skPhotoRect {
  double x = 0, y = 0, w = 0, h = 0;
};

// True unless x is NaN or an infinity.
bool skFinite(double x);
// x limited to 0..1; a non-finite x gives 0.
double skClamp(double x);
// The points with finite coordinates, clamped to 0..1; empty (meaning invalid) unless more than two remain.
Polygon skCleanPoly(std::span<const Pt> poly);

struct skSession {
  int Sel = -1;
  std::map<int, bool> Multi;  // only the keys count
  int Vert = -1;
  skMode Mode = skNone;
  Pt Anchor;
  std::map<int, Polygon> Orig;  // the touched outlines as they were when the gesture began
  Pt RC;
  double RA0 = 0;
  bool Dirty = false;
  Polygon Copied;
  std::optional<std::map<std::string, bool>> Big;  // ids moved or turned far; absent until first use
  std::uint64_t Ver = 0;
  bool PickSmallest = false;

  // An index inside the list whose outline has at least three points.
  bool okSurf(std::span<const skSurf> surfs, int i) const;
  // The keys of Multi, else Sel alone when it is 0 or more, else nothing; ascending.
  std::vector<int> Selection() const;
  void Pick(int i);
  // The mean of the selection's finite points, each coordinate clamped to 0..1.
  PtOk Centroid(std::span<const skSurf> surfs) const;
  // The rotate handle: offsetPx view pixels straight above the selection's centre.
  PtOk HandleNorm(std::span<const skSurf> surfs, double offsetPx, double photoH) const;

  // A mouse press at (nx, ny) normalised and (px, py) in view pixels.
  void Down(std::span<skSurf> surfs, bool add, double nx, double ny, double px, double py, double handleOffset,
            double rotateR, double pointR, const skPhotoRect& photo);
  void Drag(std::span<skSurf> surfs, double nx, double ny);
  // Ends the gesture: "moved", "point" or "rotated" when it changed an outline, else empty.
  std::string Up();
  // Ends the gesture and puts back the outlines it changed; whether anything was put back.
  bool Abort(std::span<skSurf> surfs);
  bool Active() const { return Mode != skNone; }

  // Records an id as moved far (an empty id only creates the record).
  void big(const std::string& id);
  std::optional<std::map<std::string, bool>> TakeBig();

  bool Scale(std::span<skSurf> surfs, double factor);
  bool RotateBy(std::span<skSurf> surfs, double angle);
  bool Nudge(std::span<skSurf> surfs, double dx, double dy);
  bool AddPoint(std::span<skSurf> surfs);
  bool DelPoint(std::span<skSurf> surfs);
  bool ResetBox(std::span<skSurf> surfs);
  struct CopyResult {
    int count = 0;
    bool ok = false;
  };
  CopyResult CopyShape(std::span<const skSurf> surfs);
  bool PasteShape(std::span<skSurf> surfs);
};

skSession newSkSession();

}  // namespace lw
