#include "platform/child_views.h"

#include <algorithm>
#include <cstring>

namespace lw {

namespace {

Rect intersect(Rect a, Rect b) {
  const int l = std::max(a.x, b.x), t = std::max(a.y, b.y);
  const int r = std::min(a.x + a.w, b.x + b.w), bo = std::min(a.y + a.h, b.y + b.h);
  if (r <= l || bo <= t) return {};
  return Rect{l, t, r - l, bo - t};
}

bool inside(Rect r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

bool isPointer(WindowEvent::Type t) {
  using T = WindowEvent::Type;
  return t == T::MouseMove || t == T::MouseDown || t == T::MouseUp;
}

}  // namespace

WindowId ChildViews::add(WindowId parent, Rect r, WindowHandler handler) {
  const WindowId id = next_++;
  View& v = views_[id];
  v.parent = parent;
  v.r = Rect{r.x, r.y, std::max(0, r.w), std::max(0, r.h)};
  v.handler = std::move(handler);
  return id;
}

WindowId ChildViews::parentOf(WindowId v) const {
  auto it = views_.find(v);
  return it == views_.end() ? 0 : it->second.parent;
}

WindowHandler ChildViews::handler(WindowId v) const {
  auto it = views_.find(v);
  return it == views_.end() ? WindowHandler() : it->second.handler;
}

std::vector<std::pair<WindowId, WindowHandler>> ChildViews::remove(WindowId v) {
  std::vector<std::pair<WindowId, WindowHandler>> gone;
  for (auto it = views_.begin(); it != views_.end();) {
    if (it->first == v || it->second.parent == v) {
      gone.emplace_back(it->first, std::move(it->second.handler));
      it = views_.erase(it);
    } else {
      ++it;
    }
  }
  pointer_.erase(v);
  return gone;
}

bool ChildViews::move(WindowId v, Rect r) {
  auto it = views_.find(v);
  if (it == views_.end()) return false;
  Rect& cur = it->second.r;
  r.w = std::max(0, r.w);
  r.h = std::max(0, r.h);
  if (cur.x == r.x && cur.y == r.y && cur.w == r.w && cur.h == r.h) return false;
  cur = r;
  return true;
}

bool ChildViews::setVisible(WindowId v, bool on) {
  auto it = views_.find(v);
  if (it == views_.end() || it->second.visible == on) return false;
  it->second.visible = on;
  return true;
}

bool ChildViews::visible(WindowId v) const {
  auto it = views_.find(v);
  return it != views_.end() && it->second.visible;
}

Rect ChildViews::rect(WindowId v) const {
  auto it = views_.find(v);
  return it == views_.end() ? Rect{} : it->second.r;
}

bool ChildViews::setPicture(WindowId v, const BgraView& frame) {
  auto it = views_.find(v);
  if (it == views_.end()) return false;
  View& view = it->second;
  if (!frame.pixels || !blitOK(frame.width, frame.height, frame.size, view.r.w, view.r.h)) return false;
  view.pixels.resize(static_cast<std::size_t>(view.r.w) * view.r.h * 4);
  stretchBgra(frame, view.pixels.data(), view.r.w, view.r.h);
  view.picW = view.r.w;
  view.picH = view.r.h;
  return true;
}

std::vector<std::uint8_t> ChildViews::picture(WindowId v, int& width, int& height) const {
  auto it = views_.find(v);
  if (it == views_.end() || it->second.pixels.empty()) {
    width = height = 0;
    return {};
  }
  width = it->second.picW;
  height = it->second.picH;
  return it->second.pixels;
}

void ChildViews::compose(WindowId parent, const BgraView& base, std::uint8_t* dst, int w, int h,
                         std::size_t stride, Rect area) const {
  area = intersect(area, Rect{0, 0, w, h});
  if (area.w == 0 || !dst) return;
  const bool haveBase = base.pixels && base.width == w && base.height == h &&
                        base.size >= static_cast<std::size_t>(w) * h * 4;
  const std::size_t span = static_cast<std::size_t>(area.w) * 4;
  for (int y = area.y; y < area.y + area.h; ++y) {
    std::uint8_t* row = dst + stride * y + static_cast<std::size_t>(area.x) * 4;
    if (haveBase) {
      std::memcpy(row, base.pixels + (static_cast<std::size_t>(y) * w + area.x) * 4, span);
    } else {
      std::memset(row, 0, span);
    }
  }
  for (const auto& [id, v] : views_) {
    if (v.parent != parent || !v.visible) continue;
    const Rect part = intersect(area, v.r);
    if (part.w == 0) continue;
    const bool havePic = v.picW == v.r.w && v.picH == v.r.h && !v.pixels.empty();
    const std::size_t n = static_cast<std::size_t>(part.w) * 4;
    for (int y = part.y; y < part.y + part.h; ++y) {
      std::uint8_t* row = dst + stride * y + static_cast<std::size_t>(part.x) * 4;
      if (havePic) {
        const std::size_t at = (static_cast<std::size_t>(y - v.r.y) * v.r.w + (part.x - v.r.x)) * 4;
        std::memcpy(row, v.pixels.data() + at, n);
      } else {
        std::memset(row, 0, n);
      }
    }
  }
}

WindowId ChildViews::viewAt(WindowId parent, int x, int y) const {
  WindowId found = 0;
  for (const auto& [id, v] : views_) {
    if (v.parent == parent && v.visible && inside(v.r, x, y)) found = id;  // the later one is on top
  }
  return found;
}

std::vector<ChildViews::Delivery> ChildViews::route(WindowId parent, const WindowEvent& ev) {
  std::vector<Delivery> out;
  Pointer& p = pointer_[parent];
  auto leave = [&](WindowId who) {
    if (who == 0) return;
    WindowEvent l;
    l.type = WindowEvent::Type::MouseLeave;
    out.push_back(Delivery{who, l});
  };
  if (ev.type == WindowEvent::Type::MouseLeave) {
    leave(p.over != 0 ? p.over : parent);
    p.over = 0;
    return out;
  }
  if (!isPointer(ev.type)) {
    out.push_back(Delivery{parent, ev});
    return out;
  }
  WindowId to = p.grab;
  if (to == 0 || (to != parent && !views_.contains(to))) {
    const WindowId v = viewAt(parent, ev.x, ev.y);
    to = v != 0 ? v : parent;
  }
  if (p.over != 0 && p.over != to) leave(p.over);
  p.over = to;
  WindowEvent moved = ev;
  if (to != parent) {
    const Rect r = views_.at(to).r;
    moved.x -= r.x;
    moved.y -= r.y;
  }
  const unsigned bit = ev.button > 0 && ev.button < 32 ? 1u << ev.button : 1u;
  if (ev.type == WindowEvent::Type::MouseDown) {
    if (p.buttons == 0) p.grab = to;
    p.buttons |= bit;
  } else if (ev.type == WindowEvent::Type::MouseUp) {
    p.buttons &= ~bit;
    if (p.buttons == 0) p.grab = 0;
  }
  out.push_back(Delivery{to, moved});
  return out;
}

}  // namespace lw
