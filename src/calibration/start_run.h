// The saved calibration run the calibration page preselects when it opens (set by a start-up test hook).
#pragma once

#include <string>

namespace lw {

void setStartRunName(std::string name);
std::string startRunName();

}  // namespace lw
