// The texts of the display drop-down and the live thumbnail the pages draw: a private copy of what the
// projector shows. Window thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/monitor.h"
#include "render/frame.h"

namespace lw {

class ShowOutput;

// "Display %d: <name from its last "DISPLAY" on> %dx%d", marked " (main screen)" and " (last show)".
std::vector<std::string> monItems(const std::vector<Monitor>& mons, const std::string& lastShowMonitor);
// A copy of the presentation buffer, none before the projector ever rendered.
std::optional<Frame> liveThumb(ShowOutput& out);

}  // namespace lw
