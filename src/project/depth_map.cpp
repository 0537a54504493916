#include "project/depth_map.h"

namespace lw {

Result<std::shared_ptr<const depthMap>> getDepthMap(const std::string& path) {
  return fail("depth map " + path + ": depth maps cannot be read in this build");
}

}  // namespace lw
