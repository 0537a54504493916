// The control window's page state: one process-wide record shared by the layout pass, the painter, the
// hit test and the mouse handling. `mu` guards the widget list and the interaction fields; the log pane's
// fields and listScroll belong to the GUI thread alone.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/log_pane_text.h"
#include "camera/camera_identity.h"
#include "ui/widget.h"

namespace lw {

struct RectLTRB {
  int l = 0, t = 0, r = 0, b = 0;
};
struct RectXYWH {
  int x = 0, y = 0, w = 0, h = 0;
};

// Geometry of the page-body scroll bar as last painted; x1 is 0 when none was drawn.
struct ScrollBarGeom {
  int x0 = 0, x1 = 0, top = 0, bottom = 0, thumbY = 0, thumbH = 0;
};

struct uiStateData {
  int scroll = 0;
  int scrollFirst = 0, scrollEnd = 0;  // the page body: widgets scrollFirst <= i < scrollEnd
  int scrollMax = 0;
  RectLTRB scrollClip;
  int scrollPage = -1;  // the page scroll was last reset for
  // Navigation column: first entry drawn, entries drawn, entries in all; the workflow groups' open flags.
  int navFirst = 0, navShown = 0, navTotal = 0;
  std::array<bool, 5> wfOpen{};
  bool wfInit = false;
  bool logOpen = false, logOpenSet = false;  // the user's log pane choice, once made
  int noticeIdx = 0;                          // the rotating banner's counter; only grows
  std::string statusLine, hint;
  int clientW = 0;
  bool leaveArmed = false;
  int hScroll = 0;  // sideways scroll of the page
  // A drag of the page body's scroll bar thumb.
  struct {
    bool on = false;
    int startY = 0, startScroll = 0;
  } panelDrag;
  std::vector<widget> widgets;
  int page = 0;
  int projSel = 0, monSel = 0;  // the project and the display chosen in the drop-downs
  int hover = -1;
  int pressed = -1;
  std::int64_t dropOpen = 0;  // id of the drop-down whose list is open
  std::string busy;    // the running background job's label, "" none (under mu)
  double busyFrac = 0;  // its progress 0..1 (under mu)
  std::vector<std::string> camNames;
  std::vector<camInfo> camInfos;
  int camSel = 0;           // the selected camera row, -1 none
  bool camOK = false;       // the last camera test saw frames
  bool camTested = false;   // a camera test ran
  int listScroll = 0;
  int logScroll = 0;
  int dropFirst = 0;
  int dropRows = 0;
  int dropHover = -1;
  // A press in the open list: on an item (item >= 0) or on the scroll thumb (item -1), until released.
  struct {
    bool on = false;
    int startY = 0, startFirst = 0;
    bool moved = false;
    int item = -1;
  } dropDrag;
  std::vector<std::string> logWrapped;
  std::vector<int> logWrapSrc;
  int logWrapW = 0;
  bool logDirty = false;
  int logCharW = 0;
  ScrollBarGeom scrollBar;
  int listDragFrom = -1, listDragOver = -1;
  std::vector<std::string> logLines;
  logViewRepeat logRepeat;
  int clientH = 0;
  RectXYWH previewRect;
};

struct uiState : uiStateData {
  std::mutex mu;

  // Copies of the camera lists, and their replacement, under mu.
  std::pair<std::vector<std::string>, std::vector<camInfo>> camSnapshot();
  void camSwap(std::vector<std::string> names, std::vector<camInfo> infos);

  // Moves every line waiting in the log's pane queue into logLines (folding repeats) and marks the
  // pane's cache dirty when any arrived. GUI thread.
  void pumpLog();

  // Index of the topmost clickable widget under the point, or -1; the caller holds mu.
  int hitTest(int x, int y) const;

  // The mouse moved to x, y: hover from the hit test and dropHover from the open list, under mu. True
  // when either changed (the window then repaints).
  bool trackMouse(int x, int y);
  // The widget a click at x, y goes to, by kind and id (ids repeat across kinds); none when the point
  // holds no clickable widget.
  std::optional<WidgetRef> clickTarget(int x, int y);
};

// The preview fills the control window below a slim bar (set by a command, left with Esc).
std::atomic<bool>& previewFullScreen();

// The control window's one instance.
uiState& uiSt();
// Fresh fields (tests).
void resetUiStateForTesting();

}  // namespace lw
