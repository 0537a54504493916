// STAND-IN for the offline vision diagnostic mode until it lands.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace lw {

// When the first argument is "--vision-analyze", answers one JSON line and returns true.
bool handleVisionDiagnostic(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace lw
