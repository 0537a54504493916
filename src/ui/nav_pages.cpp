#include "ui/nav_pages.h"

namespace lw {

StartPageState& startPageState() {
  static StartPageState s;
  return s;
}

const std::vector<std::string>& navPageNames() {
  static const std::vector<std::string> names{
      "Guided setup", "Show", "Calibrate projector image", "Detect & AI create", "Scene look",
      "Content & system", "Local AI", "Effects", "AI Studio", "Outline editor", "Timeline & beat",
      "Auto Show", "Zadidu rodidezus", "Updates and logs", "Magic show", "Automation", "Tune & AI", "Photos",
      "Depth", "Scan", "House scan", "Camera test", "Settings", "3D model view", "Physics"};
  return names;
}

void openGraphicsCatalog() {}

}  // namespace lw
