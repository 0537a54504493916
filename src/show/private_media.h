// The start-up option that imports the private cut-out media pack: "--private-ferrow-pack" <path>.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace lw {

// Without the option: nothing to do. With it: the pack is imported, leaving the previous media and shows
// unchanged on any error. Stand-in until the cut-out media importer exists: the option is recognised and
// answered with an error (nothing is imported or changed).
Status ghStartupPrivateMedia(const std::vector<std::string>& args);

}  // namespace lw
