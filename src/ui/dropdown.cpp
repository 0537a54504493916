#include "ui/dropdown.h"

#include <algorithm>
#include <mutex>

#include "project/outline_history_autosave.h"
#include "ui/theme.h"
#include "ui/thumbnails.h"

namespace lw {

namespace {
std::mutex gHookMu;
std::function<std::filesystem::path()> gHistoryFolder;

std::filesystem::path historyFolder() {
  std::function<std::filesystem::path()> h;
  {
    std::lock_guard g(gHookMu);
    h = gHistoryFolder;
  }
  return h ? h() : std::filesystem::path();
}

// A picture to draw and what keeps its pixels alive.
struct PreviewPic {
  std::shared_ptr<const void> keep;
  BgraView view;
};

PreviewPic previewPicture(const widget& d, const std::string& e, int pw, int ph) {
  if (d.id == kOutlineHistoryDropID) {
    const std::filesystem::path folder = historyFolder();
    if (folder.empty()) return {};
    auto f = outlineHistoryThumbFrame(folder, e);
    if (!f || f->W <= 0 || f->H <= 0) return {};
    return {f, BgraView{f->Pix.data(), f->Pix.size(), f->W, f->H}};
  }
  auto f = fxThumbRequest(e, pw, ph);
  if (!f || f->W <= 0 || f->H <= 0) return {};
  return {f, BgraView{f->Pix.data(), f->Pix.size(), static_cast<int>(f->W), static_cast<int>(f->H)}};
}
}  // namespace

void setOutlineHistoryFolderHook(std::function<std::filesystem::path()> hook) {
  std::lock_guard g(gHookMu);
  gHistoryFolder = std::move(hook);
}

DropRows dropWindowRH(int n, int bottom, int clientH, int first, int rowH, int gapTop, int gapBottom) {
  int rows = rowH > 0 ? (clientH - bottom - gapTop - gapBottom) / rowH : 0;
  if (rows < 4) rows = 4;
  if (n < rows) rows = n;
  first = std::min(first, n - rows);
  if (first < 0) first = 0;
  return {rows, first};
}

DropRows dropWindow(int n, int bottom, int clientH, int first) {
  return dropWindowRH(n, bottom, clientH, first, sc(30), sc(8), sc(12));
}

int dropIndexAt(int n, int rows, int first, int top, int rowH, int y) {
  const int shown = rows >= 1 && rows <= n ? rows : n;
  if (rowH <= 0 || y < top || y >= top + rowH * shown) return -1;
  const int index = first + (y - top) / rowH;
  return index >= 0 && index < n ? index : -1;
}

int dropItemAt(const uiState& s, const widget& d, int x, int y) {
  if (x < d.l || x >= d.r) return -1;
  return dropIndexAt(static_cast<int>(d.items.size()), s.dropRows, s.dropFirst, static_cast<int>(d.b) + sc(8),
                     sc(30), y);
}

void drawDropList(Canvas& c, uiState& s, const widget& d, int W, int H) {
  const Theme& th = theme();
  const int n = static_cast<int>(d.items.size());
  const int l = static_cast<int>(d.l), r = static_cast<int>(d.r), b = static_cast<int>(d.b);
  int hoverRow;
  DropRows dw;
  {
    std::lock_guard g(s.mu);
    dw = dropWindow(n, b, H, s.dropFirst);
    s.dropRows = dw.rows;
    s.dropFirst = dw.first;
    hoverRow = s.dropHover;
  }
  const int R = sc(30);
  fillRR(c, l, b + sc(4), r, b + sc(4) + sc(8) + dw.rows * R, sc(8), th.colPanel2, th.colAccent);
  for (int j = 0; j < dw.rows; ++j) {
    const int item = dw.first + j;
    if (item < 0 || item >= n) break;
    const int y = b + sc(8) + j * R;
    if (item == d.sel) fillRR(c, l + sc(4), y, r - sc(4), y + R - sc(2), sc(6), th.colButton, th.colButton);
    text(c, d.items[static_cast<std::size_t>(item)], l + sc(12), y, r - sc(18), y + R - sc(2), uiFonts().fontBody,
         th.colText, dt::SingleLine | dt::VCenter | dt::EndEllipsis);
  }
  if (dw.rows < n) {
    const int top = b + sc(8), bottom = top + dw.rows * R;
    const int thumbH = std::max(sc(18), (bottom - top) * dw.rows / n);
    const int thumbY = top + (bottom - top - thumbH) * dw.first / std::max(1, n - dw.rows);
    fillRR(c, r - sc(10), thumbY, r - sc(6), thumbY + thumbH, sc(2), th.colAccent, th.colAccent);
  }

  // Hover preview of the row under the mouse.
  if (hoverRow < 0 || hoverRow >= static_cast<int>(d.fxids.size()) || hoverRow >= n) return;
  const std::string& e = d.fxids[static_cast<std::size_t>(hoverRow)];
  if (e.empty() || e.starts_with("video:")) return;
  const int pw = sc(240), ph = sc(150);
  const PreviewPic pic = previewPicture(d, e, pw, ph);
  if (!pic.keep) return;
  int y = b + sc(8) + (hoverRow - dw.first) * R - ph / 2;
  if (y < 0) y = 0;
  if (y + ph + sc(24) > H) y = H - ph - sc(24);
  int x = l - pw - sc(16);
  if (x < 0) x = r + sc(8);
  if (x + pw > W) x = W - pw;
  fillRR(c, x - sc(6), y - sc(6), x + pw + sc(6), y + ph + sc(24), sc(8), th.colPanel2, th.colAccent);
  if (blitOK(pic.view.width, pic.view.height, pic.view.size, 1, 1)) c.drawImage(pic.view, x, y, pw, ph);
  text(c, d.items[static_cast<std::size_t>(hoverRow)], x, y + ph + sc(2), x + pw, y + ph + sc(22), uiFonts().fontSmall,
       th.colText, dt::SingleLine | dt::VCenter | dt::EndEllipsis);
}

bool dropdownPreviewOcclusion(uiState& s, PreviewChild& p) {
  if (p.prev == 0) return false;
  bool overlap = false;
  {
    std::lock_guard g(s.mu);
    if (s.dropOpen != 0) {
      for (const widget& w : s.widgets) {
        if (w.kind != kindDrop || w.id != s.dropOpen) continue;
        const DropRows dw = dropWindow(static_cast<int>(w.items.size()), static_cast<int>(w.b), s.clientH, s.dropFirst);
        const RectXYWH& pr = s.previewRect;
        overlap = w.l < pr.x + pr.w && pr.x < w.r && w.b + sc(4) < pr.y + pr.h &&
                  pr.y < w.b + sc(12) + dw.rows * sc(30);
        break;
      }
    }
  }
  WindowSystem& ws = windowSystem();
  const bool shown = p.visible ? p.visible(p.prev) : ws.isWindow(p.prev);
  if (overlap && shown) {
    ws.hideWindow(p.prev);
    p.dropdownPreviewHidden = true;
    return true;
  }
  if (!overlap && p.dropdownPreviewHidden) {
    p.dropdownPreviewHidden = false;
    ws.showWindow(p.prev, false);
    ws.invalidate(p.prev);
    return false;
  }
  return overlap;
}

}  // namespace lw
