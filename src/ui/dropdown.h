// The open list of a drop-down: its rows near the window's edges, the item under the mouse, its drawing
// with the hover preview of the row under the mouse, and hiding the preview child window while the list
// reaches over it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/window_system.h"
#include "ui/ui_state.h"

namespace lw {

class Canvas;

struct DropRows {
  int rows = 0;
  int first = 0;
  bool operator==(const DropRows&) const = default;
};
// Rows shown (at least 4, at most n) and the first row for a list under a widget whose bottom is at
// `bottom`, in a client `clientH` high.
DropRows dropWindowRH(int n, int bottom, int clientH, int first, int rowH, int gapTop, int gapBottom);
DropRows dropWindow(int n, int bottom, int clientH, int first);
// Item index under y, or -1; rows outside 1..n count as all n shown.
int dropIndexAt(int n, int rows, int first, int top, int rowH, int y);
// Item of the open list under the point, from the rows and first row of the last paint; -1 for none.
int dropItemAt(const uiState& s, const widget& d, int x, int y);

// The outline history drop-down (id 2614) previews each row's stored version thumbnail from the current
// project's history folder, which this hook names (installed at start-up; none or an empty path: no
// preview). Every other drop-down previews effect thumbnails.
void setOutlineHistoryFolderHook(std::function<std::filesystem::path()> hook);

// Draws the open list of drop-down d and its hover preview into a W x H client (painter only).
void drawDropList(Canvas& c, uiState& s, const widget& d, int W, int H);

// The preview child window and whether the open list hid it.
struct PreviewChild {
  WindowId prev = 0;
  bool dropdownPreviewHidden = false;
  std::function<bool(WindowId)> visible;  // the window system's view; empty: shown while it exists
};
// Hides the preview window while the open list overlaps it and shows it again afterwards (only when this
// check hid it). True while the list overlaps.
bool dropdownPreviewOcclusion(uiState& s, PreviewChild& p);

}  // namespace lw
