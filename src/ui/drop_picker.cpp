#include "ui/drop_picker.h"

#include <algorithm>
#include <cstdlib>

#include "ui/dropdown.h"
#include "ui/theme.h"

namespace lw {

namespace {

const widget* openDrop(const uiStateData& s) {
  for (const widget& w : s.widgets) {
    if (w.kind == kindDrop && w.id == s.dropOpen) return &w;
  }
  return nullptr;
}

void closeList(uiStateData& s) {
  s.dropOpen = 0;
  s.dropFirst = 0;
  s.dropHover = -1;
}

}  // namespace

DropListGeom dropListGeom(const uiStateData& s, const widget& d) {
  DropListGeom g;
  g.n = static_cast<int>(d.items.size());
  const DropRows dw = dropWindow(g.n, static_cast<int>(d.b), s.clientH, s.dropFirst);
  g.rows = dw.rows;
  g.first = dw.first;
  g.top = static_cast<int>(d.b) + sc(8);
  g.height = sc(30) * std::max(1, g.rows);
  g.bar = g.n > g.rows;
  g.barR = static_cast<int>(d.r);
  g.barL = g.barR - sc(20);
  g.thumbH = std::max(sc(18), g.height * g.rows / std::max(1, g.n));
  g.thumbY = g.top + (g.height - g.thumbH) * g.first / std::max(1, g.n - g.rows);
  return g;
}

void dropListPress(uiStateData& s, int x, int y, const std::function<void(bool)>& capture) {
  s.pressed = -1;
  const widget* d = openDrop(s);
  if (!d) {
    closeList(s);
    return;
  }
  const DropListGeom g = dropListGeom(s, *d);
  s.dropFirst = g.first;
  auto grab = [&](int item) {
    s.dropDrag.on = true;
    s.dropDrag.startY = y;
    s.dropDrag.startFirst = g.first;
    s.dropDrag.moved = false;
    s.dropDrag.item = item;
    if (capture) capture(true);
  };
  if (g.bar && x >= g.barL && x <= g.barR && y >= g.top && y < g.top + g.height) {
    if (y < g.thumbY) {
      s.dropFirst = std::clamp(g.first - g.rows, 0, g.n - g.rows);
    } else if (y < g.thumbY + g.thumbH) {
      grab(-1);
    } else {
      s.dropFirst = std::clamp(g.first + g.rows, 0, g.n - g.rows);
    }
    return;
  }
  const int item = dropIndexAt(g.n, g.rows, g.first, g.top, sc(30), y);
  if (item >= 0 && x >= d->l && x < d->r) {
    grab(item);
    return;
  }
  closeList(s);
}

bool dropListDrag(uiStateData& s, int y) {
  if (!s.dropDrag.on) return false;
  const int dy = y - s.dropDrag.startY;
  if (!s.dropDrag.moved && std::abs(dy) <= 4) return false;
  s.dropDrag.moved = true;
  const widget* d = openDrop(s);
  if (!d) return false;
  const DropListGeom g = dropListGeom(s, *d);
  const int span = std::max(0, g.n - g.rows);
  int first = s.dropDrag.startFirst;
  if (s.dropDrag.item < 0) {
    const int track = g.height - g.thumbH;
    if (track > 0) first += dy * span / track;
  } else {
    first -= dy / sc(30);
  }
  first = std::clamp(first, 0, span);
  if (first == s.dropFirst) return false;
  s.dropFirst = first;
  return true;
}

bool dropListRelease(uiStateData& s, long long& id, int& item) {
  if (!s.dropDrag.on) return false;
  id = s.dropOpen;
  item = s.dropDrag.item;
  const bool moved = s.dropDrag.moved;
  s.dropDrag.on = false;
  s.dropDrag.item = -1;
  if (moved) {
    item = -1;
  } else {
    closeList(s);
  }
  return true;
}

}  // namespace lw
