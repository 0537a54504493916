// STAND-IN, to be deleted when the video decoder lands: weak definitions of the two free functions of the
// video source interface, so the renderer links before the decoder exists. Every open fails.
#include <algorithm>
#include <cctype>
#include <string>

#include "show/video/video_source.h"

namespace lw {

__attribute__((weak)) bool isVideoName(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(name.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".webm" || ext == ".mp4" || ext == ".m4v" || ext == ".mov";
}

__attribute__((weak)) Result<VidSrcPtr> openVideo(const std::string& path) {
  return fail("video decoding is not available in this build");
}

}  // namespace lw
