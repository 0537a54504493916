// STAND-IN for the install and uninstall command-line requests until managed components land.
#pragma once

#include <string>
#include <vector>

namespace lw {

// True when an install or uninstall request was handled (then start-up ends).
bool handleInstallFlags(const std::vector<std::string>& args);

}  // namespace lw
