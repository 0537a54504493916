// The camera side's patterns: USB ids in a camera device path.
#pragma once

namespace re2 {
class RE2;
}

namespace lw {

struct CameraPatterns {
  const re2::RE2& camVidPid;  // USB vendor and product ids in a camera device path
};

// Compiled once, at start-up.
const CameraPatterns& cameraPatterns();

}  // namespace lw
