#include "audio/spatial_helper.h"

namespace lw {

bool handleSpatialHelper(const std::vector<std::string>& args, std::FILE*, std::FILE*) {
  if (args.size() != 1 || args[0] != "--lw-spatial-audio-helper") return false;
  std::fprintf(stderr, "spatial audio helper: not available in this build\n");
  return true;
}

}  // namespace lw
