#include "camera/camera_patterns.h"

#include "base/shared_patterns.h"

namespace lw {

const CameraPatterns& cameraPatterns() {
  static const CameraPatterns* p = new CameraPatterns{
      compiledPattern(R"((?i)vid_([0-9a-f]{4})&pid_([0-9a-f]{4}))"),
  };
  return *p;
}

}  // namespace lw
