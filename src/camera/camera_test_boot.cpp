#include "camera/camera_test_boot.h"

namespace lw {

void cameraTest(App&) {}

}  // namespace lw
