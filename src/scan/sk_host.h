// The outline editor's host: the snapshot of the project's outlines the editing model works on and its
// write-back, both under the player's mutex; the panic guard with its rescue (put the gesture back, save
// the outlines, or write the recovery file when the project has no path); drawing a new outline corner by
// corner; the picture area and the handle radii. Everything here runs on the GUI thread except the guard
// and the autosave, which run where the guarded action runs; a guard that fires elsewhere hands its rescue
// to the GUI thread and waits for it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "project/project.h"
#include "scan/sk_session.h"

namespace lw {

class Player;

// What the host needs of the program; filled at start-up, replaced by tests.
struct skHostEnv {
  std::function<std::shared_ptr<Player>()> player;
  std::function<std::filesystem::path()> projectPath;  // empty when the project has no file
  std::function<std::filesystem::path()> lastPhoto;
  std::function<std::filesystem::path()> dataDir;
  std::function<int(int)> sc = [](int n) { return n; };  // the window's scale
  std::function<void()> releaseCapture = [] {};
  std::function<void()> repaint = [] {};
  // Whether the caller is the GUI thread, and a way to run a function there and wait for it.
  std::function<bool()> onGuiThread = [] { return true; };
  std::function<void(const std::function<void()>&)> runOnGuiAndWait = [](const std::function<void()>& f) { f(); };
  // Mouse capture of the control window, the modifier keys and the questions.
  std::function<void(bool)> captureMouse = [](bool) {};
  std::function<bool()> shiftDown = [] { return false; };
  std::function<bool()> ctrlDown = [] { return false; };
  std::function<bool(const std::string& title, const std::string& text)> yesNo;
  std::function<bool(const std::string& title, const std::string& text)> yesNoDestructive;
  // Slots of other features that take an editor click while their own step is active; empty until those
  // features are built.
  std::function<bool(double nx, double ny)> hsPlaceClick, mapPlaceClick, lassoClick;
  std::function<void()> forgetPreviewUndo;
  std::function<void(const std::map<std::string, bool>& ids)> calibrateSomeSurfaces;
  // Remembers a label correction for the next detection run (old label, new label, the outline's box).
  std::function<void(const std::string& from, const std::string& to, const std::array<double, 4>& box)> addLabelFix;
};

// A project outline as the editor's polygon (empty when absent) and back.
Polygon skPolyOf(const Points& pts);
Polygon skPolyOf(std::span<const Point> pts);
std::vector<Point> skPointsOf(std::span<const Pt> poly);

// Equal point counts and every coordinate exactly equal; a NaN never equals.
bool skPolyEq(std::span<const Pt> a, std::span<const Pt> b);

struct skEditor {
  skHostEnv env;

  std::shared_ptr<Player> player() const { return env.player ? env.player() : nullptr; }
  std::filesystem::path projectPath() const { return env.projectPath ? env.projectPath() : std::filesystem::path(); }
  skSession sess = newSkSession();
  std::array<int, 4> rect{};  // the picture area: left, top, right (exclusive), bottom (exclusive)
  bool bigView = true;
  bool drawing = false;
  Polygon drawPts;

  void setRect(int left, int top, int right, int bottom) { rect = {left, top, right, bottom}; }
  int vertexR() const { return env.sc(bigView ? 9 : 6); }
  int rotR() const { return env.sc(bigView ? 12 : 8); }
  double grabR() const { return env.sc(bigView ? 24 : 16); }

  // Under the player's mutex: fn changes the project, the renderer rebuilds, and the project is saved when
  // it has a path. The save's outcome; no player or project does nothing.
  Status editProject(const std::function<void(Project&)>& fn) const;

  // Runs an editor action; a panic inside it is logged and absorbed, the gesture is put back and the
  // outlines are saved.
  void guard(const std::string& action, const std::function<void()>& fn);
  std::vector<skSurf> snapshot() const;
  void write(std::span<const skSurf> surfs) const;
  void autosave(std::span<const skSurf> surfs) const;
  void sidecar(std::span<const skSurf> surfs) const;
  std::filesystem::path sidecarPath() const;
  struct LitHull {
    Polygon hull;
    std::int64_t at = 0;
  };
  LitHull litHull() const;
  std::vector<std::string> names() const;
  void drawToggle();
  void drawCancel();
  bool drawClick(double nx, double ny);

  // The photo rectangle inside the picture area: x, y, width, height in view pixels.
  std::array<int, 4> photo{};
  // A window point as normalised photo coordinates, clamped onto the photo.
  PtOk toNorm(int x, int y) const;

  // Mouse and key handlers and the page's commands; GUI thread.
  bool down(int x, int y);
  void move(int x, int y);
  void up();
  void nudge(int dx, int dy, bool fast);
  void pick(int index);
  void scale(double factor);
  void rotate(double angle);
  void addPoint();
  void delPoint();
  void resetBox();
  void copyShape();
  void pasteShape();
  void deleteShape();
  void setClass(int position);
  // Writes the selection's outlines into the project, saves and reports; offers to re-measure far moves.
  void commit(std::span<const skSurf> surfs, const std::string& message);

  // The offset tools keep their state per project path, so an undo never writes one project's outlines
  // into another (the same ids recur across projects).
  struct OffsetState {
    Pt d;  // the noted offset, fractions of the photo
    bool noted = false;
    std::map<std::string, std::pair<Polygon, Polygon>> undo;  // id -> outline and quad before the last apply
  };
  std::map<std::string, OffsetState> offsets;
  OffsetState& offsetHere();
  void applyOffset();
  void undoOffset();
  // Moves the current outline, or all, back to the spot detection first placed them.
  void resetObject(bool all);

 private:
  void rescue(const std::string& action, const std::string& what);
};

// The process's one editor.
skEditor& skEd();

}  // namespace lw
