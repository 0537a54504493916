// Small constructors of the widget records page bodies add: switches, drop-downs and labels placed by
// their edges.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/widget.h"

namespace lw {

inline widget placed(widget w, long long l, long long t, long long r, long long b) {
  w.l = l;
  w.t = t;
  w.r = r;
  w.b = b;
  return w;
}

inline widget toggleWidget(long long id, std::string text, bool on, bool enabled = true) {
  widget w;
  w.kind = kindToggle;
  w.id = id;
  w.text = std::move(text);
  w.on = on;
  w.enabled = enabled;
  return w;
}

inline widget dropWidget(long long id, std::vector<std::string> items, long long sel) {
  widget w;
  w.kind = kindDrop;
  w.id = id;
  w.items = std::move(items);
  w.sel = sel;
  w.enabled = true;
  return w;
}

inline widget labelWidget(std::string text, bool small, bool on = false) {
  widget w = labelTemplate(small, on);
  w.text = std::move(text);
  return w;
}

}  // namespace lw
