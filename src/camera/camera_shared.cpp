#include "camera/camera_shared.h"

namespace lw {

const Error errCameraSessionOrphaned = Error::sentinel("camera session orphaned");

StopSlot& focusAssistStop() {
  static auto* s = new StopSlot();
  return *s;
}

}  // namespace lw
