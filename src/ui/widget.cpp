#include "ui/widget.h"

namespace lw {

bool widget::clickable() const {
  switch (kind) {
    case kindButton: return enabled;
    case kindToggle:
    case kindList:
    case kindDrop:
    case kindNav:
    case kindImage: return true;
    default: return false;
  }
}

widget buttonTemplate() {
  widget w;
  w.kind = kindButton;
  w.enabled = true;
  return w;
}

widget panelTemplate() {
  widget w;
  w.kind = kindPanel;
  return w;
}

widget labelTemplate(bool small, bool on) {
  widget w;
  w.kind = kindLabel;
  w.small = small;
  w.on = on;
  return w;
}

}  // namespace lw
