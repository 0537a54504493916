// Child views of top-level windows, kept the same way by every window-system backend. A view is a
// rectangle of its parent's client area with its own id: it gets its own paint events and the pointer's
// moves, presses and leaves in its own coordinates, can be shown, hidden and moved, and its last picture is
// composed over the parent's last picture (a later view over an earlier one). A view without a picture of
// its current size shows black. The wheel and the keys stay with the top-level window. The backend holds
// its own lock around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/window_system.h"

namespace lw {

class ChildViews {
 public:
  // View ids start far above the backends' window ids.
  static constexpr WindowId kFirstId = WindowId{1} << 40;

  WindowId add(WindowId parent, Rect r, WindowHandler handler);
  bool contains(WindowId v) const { return views_.contains(v); }
  WindowId parentOf(WindowId v) const;  // 0 when v is not a view
  WindowHandler handler(WindowId v) const;
  // Takes v out (with every view of v when v is a parent); their ids and handlers, for Destroyed.
  std::vector<std::pair<WindowId, WindowHandler>> remove(WindowId v);

  // True when the rectangle (or the visibility) changed.
  bool move(WindowId v, Rect r);
  bool setVisible(WindowId v, bool on);
  bool visible(WindowId v) const;
  Rect rect(WindowId v) const;  // in the parent's client coordinates; empty for no view

  // Keeps v's picture, stretched to the view's size; false for no view, an empty view or a bad frame.
  bool setPicture(WindowId v, const BgraView& frame);
  // The view's last picture (empty before the first) and its size.
  std::vector<std::uint8_t> picture(WindowId v, int& width, int& height) const;

  // Writes the part `area` of the parent's w x h client into dst (rows `stride` bytes apart): the parent's
  // picture `base` (black where it is missing or of another size) with the visible views on top.
  void compose(WindowId parent, const BgraView& base, std::uint8_t* dst, int w, int h, std::size_t stride,
               Rect area) const;

  // Where the parent's pointer event goes: a move, press or release goes to the topmost visible view under
  // the pointer (in its coordinates) or to the parent; while a button is held, everything goes where the
  // press went. Leaving one for another gives the first a MouseLeave; a MouseLeave of the parent goes to
  // whichever had the pointer. Any other event goes to the parent unchanged.
  struct Delivery {
    WindowId to = 0;
    WindowEvent ev;
  };
  std::vector<Delivery> route(WindowId parent, const WindowEvent& ev);

 private:
  struct View {
    WindowId parent = 0;
    Rect r;
    bool visible = true;
    WindowHandler handler;
    std::vector<std::uint8_t> pixels;
    int picW = 0, picH = 0;
  };
  struct Pointer {
    WindowId over = 0;  // where the last pointer event went
    WindowId grab = 0;  // where the held buttons' events go
    unsigned buttons = 0;
  };
  WindowId viewAt(WindowId parent, int x, int y) const;

  std::map<WindowId, View> views_;  // in creation order (ids only grow)
  std::map<WindowId, Pointer> pointer_;
  WindowId next_ = kFirstId;
};

}  // namespace lw
