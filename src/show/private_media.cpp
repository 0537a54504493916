#include "show/private_media.h"

#include "base/format.h"

namespace lw {

Status ghStartupPrivateMedia(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--private-ferrow-pack") continue;
    if (i + 1 >= args.size() || args[i + 1].empty()) return fail(errorf("--private-ferrow-pack needs a path"));
    return fail(errorf("private media import is not available in this build"));
  }
  return {};
}

}  // namespace lw
