// STAND-IN for the isolated spatial-audio helper process until the spatial-audio subsystem lands.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace lw {

// With exactly one argument, "--lw-spatial-audio-helper", serves the helper run and returns true.
bool handleSpatialHelper(const std::vector<std::string>& args, std::FILE* in, std::FILE* out);

}  // namespace lw
